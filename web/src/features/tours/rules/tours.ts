// The guided tours: their steps, the keys of each step's texts, and when a tour may start.

export type Side = 'top' | 'right' | 'bottom' | 'left';

export interface TourStep {
  /** The target is `[data-tour="{id}"]`. */
  id: string;
  side: Side;
}

const steps = (side: Side, ...ids: string[]): TourStep[] => ids.map((id) => ({ id, side }));

export const TOURS = {
  dashboard: [
    ...steps('bottom', 'dashboard.hero', 'dashboard.quickActions'),
    ...steps('right', 'dashboard.topCustomers'),
    ...steps('left', 'dashboard.recentTx'),
    ...steps('bottom', 'dashboard.commandPalette', 'dashboard.exchangeTicker'),
    ...steps('right', 'dashboard.sidebar', 'dashboard.userPanel', 'dashboard.notifications'),
  ],
  accounts: [
    ...steps('bottom', 'accounts.add', 'accounts.view', 'accounts.search', 'accounts.filter', 'accounts.karne', 'accounts.directionFilter', 'accounts.overdue'),
    ...steps('top', 'accounts.list', 'accounts.summary'),
  ],
  'account-detail': [
    ...steps('bottom', 'account.balances', 'account.tradeSummary', 'account.newTx', 'account.edit', 'account.receipt', 'account.mute'),
    ...steps('top', 'account.ledger'),
  ],
  'account-first-transaction': [
    ...steps('top', 'account.ledger'),
    ...steps('right', 'account.firstTxSelect'),
    ...steps('top', 'account.firstTxReceipt', 'account.firstTxEdit', 'account.firstTxDelete'),
  ],
  reports: [...steps('bottom', 'reports.tabOzet', 'reports.tabKarloss', 'reports.tabEkstre'), ...steps('top', 'reports.content')],
  vault: [...steps('bottom', 'vault.header'), ...steps('right', 'vault.position'), ...steps('top', 'vault.flow')],
  'transaction-entry': [
    ...steps('bottom', 'entry.identity', 'entry.table', 'entry.addRow'),
    ...steps('top', 'entry.totals'),
    ...steps('bottom', 'entry.liveRate', 'entry.submit'),
  ],
  'transaction-entry-edit': steps('bottom', 'entry.typeChange'),
  receipt: [...steps('bottom', 'receipt.preview'), ...steps('top', 'receipt.share', 'receipt.print')],
  workshops: [...steps('bottom', 'workshops.header', 'workshops.add', 'workshops.showInactive'), ...steps('top', 'workshops.list')],
  tools: [...steps('bottom', 'tools.tabMelting', 'tools.tabAlloy', 'tools.tabValue', 'tools.tabConverter'), ...steps('top', 'tools.content')],
  'settings-opening-balance': [
    ...steps('bottom', 'settingsOpeningBalance.header', 'settingsOpeningBalance.add'),
    ...steps('top', 'settingsOpeningBalance.list'),
  ],
  'settings-appearance': [
    ...steps('bottom', 'settingsAppearance.mode', 'settingsAppearance.density', 'settingsAppearance.scale', 'settingsAppearance.palettes'),
    ...steps('top', 'settingsAppearance.resetTours'),
  ],
  personnel: [...steps('bottom', 'personnel.add', 'personnel.payroll', 'personnel.search', 'personnel.summary'), ...steps('top', 'personnel.list')],
  notifications: steps('right', 'notifications.header', 'notifications.filters', 'notifications.list'),
} as const satisfies Record<string, readonly TourStep[]>;

export type TourId = keyof typeof TOURS;

/**
 * `dashboard.hero` → `onboarding:dashboardHeroTitle` / `…Body`; the first step of the first-
 * transaction tour has keys of its own.
 */
export function step_keys(tourId: string, index: number, stepId: string): { title: string; body: string } {
  if (tourId === 'account-first-transaction' && index === 0)
    return { title: 'onboarding:accountLedgerFirstTxTitle', body: 'onboarding:accountLedgerFirstTxBody' };
  const base = stepId.replace(/\.(.)/g, (_m, letter: string) => letter.toUpperCase());
  return { title: `onboarding:${base}Title`, body: `onboarding:${base}Body` };
}

export interface StartInputs {
  enabled: boolean;
  startedHere: boolean;
  steps: readonly TourStep[] | undefined;
  seen: readonly string[];
  tourId: string;
  /** Whether an element matches the selector. */
  present: (selector: string) => boolean;
}

export const target_of = (step: TourStep) => `[data-tour="${step.id}"]`;

/** Whether the tour starts now; a tour that does not start is not marked as seen either. */
export function may_start({ enabled, startedHere, steps: list, seen, tourId, present }: StartInputs): boolean {
  if (!enabled || startedHere || !list || list.length === 0 || seen.includes(tourId)) return false;
  return present(target_of(list[0]!));
}
