// The application's shortcuts: what the bindings use and what every key hint shows.

export interface ShortcutEntry {
  /** A translation key, or a text shown as it is. */
  label: { key: string } | { text: string };
  combination: string;
  display: string;
}

export const SHORTCUTS = {
  'global.new_transaction': { label: { key: 'glossary:newTransaction' }, combination: 'F2', display: 'F2' },
  'nav.back': { label: { text: 'Geri' }, combination: 'Alt+ArrowLeft', display: 'Alt+←' },
  'nav.forward': { label: { key: 'common:next' }, combination: 'Alt+ArrowRight', display: 'Alt+→' },
  'nav.home': { label: { key: 'glossary:home' }, combination: 'Ctrl+1', display: 'Ctrl+1' },
  'nav.workshops': { label: { key: 'glossary:workshops' }, combination: 'F3', display: 'F3' },
  'nav.accounts': { label: { key: 'dashboard:currentAccounts' }, combination: 'F4', display: 'F4' },
  'nav.transactions': { label: { key: 'glossary:transactions' }, combination: 'Ctrl+4', display: 'Ctrl+4' },
  'nav.vault': { label: { key: 'glossary:vault' }, combination: 'F5', display: 'F5' },
  'account.new': { label: { key: 'common:newAccount' }, combination: 'F2', display: 'F2' },
  'account.new_transaction': { label: { key: 'glossary:newTransaction' }, combination: 'F2', display: 'F2' },
  'account.edit': { label: { key: 'common:edit' }, combination: 'F3', display: 'F3' },
  'account.print_balance': { label: { key: 'common:printBalance' }, combination: 'F4', display: 'F4' },
  'account.toggle_mute': { label: { key: 'common:toggleNotifications' }, combination: 'F5', display: 'F5' },
  'workshop.new': { label: { key: 'glossary:newWorkshop' }, combination: 'F2', display: 'F2' },
  'workshop.give': { label: { key: 'glossary:sellGold' }, combination: 'F1', display: 'F1' },
  'workshop.receive': { label: { key: 'glossary:buyGold' }, combination: 'F2', display: 'F2' },
  'workshop.fire': { label: { key: 'glossary:scrapRecord' }, combination: 'F3', display: 'F3' },
  'personnel.new': { label: { key: 'personnel:new' }, combination: 'F2', display: 'F2' },
  'receipt.print': { label: { key: 'common:print' }, combination: 'Ctrl+P', display: 'Ctrl+P' },
  'wizard.submit': { label: { text: 'Tamamla' }, combination: 'Ctrl+Enter', display: 'Ctrl+Enter' },
} as const satisfies Record<string, ShortcutEntry>;

export type ShortcutId = keyof typeof SHORTCUTS;
