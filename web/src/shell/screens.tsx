// The screen of each route. Each entry is replaced by its screen when that is built; until then
// the route shows an empty page area that tells which screen it is.
import type { ComponentType } from 'react';
import { AccountDetailPage, AccountScreenPartsProvider, AccountsPage } from '../features/accounts';
import { ForgotPasswordPage, RegisterPage, ResetPasswordPage, SignInPage } from '../features/auth';
import { ConnectionSetupPage } from '../features/connection';
import { useTour } from '../features/tours';
import { VaultPage } from '../features/vault';
import { NotificationPreferencesSection } from '../features/notifications';
import { PersonnelDetailPage, PersonnelListPage } from '../features/personnel';
import { WorkshopDetailPage, WorkshopsPage } from '../features/workshops';
import { PrinterSection } from '../features/printers';
import { ReportsPage } from '../features/reports';
import { ScaleSettingsPanel } from '../features/scale';
import { ToolsPage } from '../features/tools';
import { TransactionsPage } from '../features/transactions';
import { ACCOUNT_SCREEN_PARTS } from './accountParts';
import type { Screen } from './routeTable';

function ScreenArea({ screen }: { screen: Screen }) {
  return <section data-screen={screen} />;
}

/** Until the settings hub is built, /settings shows the printer and scale sections, then the
 * notification preferences. */
function DeviceSettings() {
  return (
    <section data-screen="settings" className="bv-device-settings">
      <PrinterSection />
      <ScaleSettingsPanel />
      <NotificationPreferencesSection />
    </section>
  );
}

/** Until the dashboard is built, its route starts the dashboard's tour (once its targets exist). */
function Dashboard() {
  useTour('dashboard');
  return <section data-screen="dashboard" />;
}

export const SCREENS: Partial<Record<Screen, ComponentType>> = {
  'connection-setup': ConnectionSetupPage,
  login: SignInPage,
  setup: RegisterPage,
  'forgot-password': ForgotPasswordPage,
  'reset-password': ResetPasswordPage,
  settings: DeviceSettings,
  tools: ToolsPage,
  dashboard: Dashboard,
  transactions: TransactionsPage,
  accounts: () => (
    <AccountScreenPartsProvider parts={ACCOUNT_SCREEN_PARTS}>
      <AccountsPage />
    </AccountScreenPartsProvider>
  ),
  'account-detail': () => (
    <AccountScreenPartsProvider parts={ACCOUNT_SCREEN_PARTS}>
      <AccountDetailPage />
    </AccountScreenPartsProvider>
  ),
  vault: VaultPage,
  workshops: WorkshopsPage,
  'workshop-detail': WorkshopDetailPage,
  personnel: PersonnelListPage,
  'personnel-detail': PersonnelDetailPage,
  reports: ReportsPage,
};

export function ScreenOf({ screen }: { screen: Screen }) {
  const Component = SCREENS[screen];
  return Component ? <Component /> : <ScreenArea screen={screen} />;
}
