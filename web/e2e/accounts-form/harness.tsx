// A page of the test build that hosts the account dialog, the trade and risk cards, the list's
// risk stamps and the labour-rate panel against the real service, until the account screens
// host them. Built by e2e/lib/accountsFormHarness.mjs; never part of the interface. The page is
// signed in through the same stored session the interface keeps; `?view=` picks what it shows:
// form (with `account` to edit one), detail, labour or stamps.
import '../../src/styles/tokens.css';
import '../../src/ui/kit.css';
import '../../src/components/components.css';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { Provider } from 'react-redux';
import { HashRouter, useLocation } from 'react-router';
import { PersistGate } from 'redux-persist/integration/react';
import {
  AccountFormDialog,
  LaborRatesPanel,
  RiskStamp,
  TradeSummaryCards,
  risksByAccount,
  useGetAccountQuery,
  useListAccountRiskQuery,
  useListAccountsQuery,
} from '../../src/features/accounts';
import { apply_language_preference, i18n, setup_translations } from '../../src/i18n';
import { useAppSelector } from '../../src/store/hooks';
import { makeStore } from '../../src/store/store';
import { Toaster } from '../../src/ui/toast';
import { TooltipProvider } from '../../src/ui/tooltip';

declare global {
  interface Window {
    __harness: { saved: unknown[] };
  }
}
window.__harness = { saved: [] };

const params = new URLSearchParams(location.search);
const view = params.get('view') ?? 'form';
const accountId = params.get('account') ?? '';

function Language() {
  const locale = useAppSelector((s) => s.settings.locale);
  useEffect(() => apply_language_preference(locale), [locale]);
  return null;
}

function Where() {
  const where = useLocation();
  return <output data-slot="route">{where.pathname}</output>;
}

function FormView() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const account = useGetAccountQuery(accountId, { skip: !accountId });
  return (
    <>
      <button type="button" data-action="open-form" disabled={!!accountId && !account.data} onClick={() => setOpen(true)}>
        {accountId ? t('common:update') : t('dashboard:addAccount')}
      </button>
      <AccountFormDialog account={accountId ? (account.data ?? null) : null} open={open} onOpenChange={setOpen} onSaved={(a) => window.__harness.saved.push(a)} />
    </>
  );
}

function DetailView() {
  const [editing, setEditing] = useState(false);
  const account = useGetAccountQuery(accountId);
  return (
    <>
      <TradeSummaryCards accountId={accountId} onEditAccount={() => setEditing(true)} />
      <AccountFormDialog account={account.data ?? null} open={editing && !!account.data} onOpenChange={setEditing} />
    </>
  );
}

function LabourView() {
  const [open, setOpen] = useState(true);
  const account = useGetAccountQuery(accountId);
  return (
    <>
      <button type="button" data-action="open-labour" onClick={() => setOpen(true)}>
        +
      </button>
      <LaborRatesPanel open={open} onOpenChange={setOpen} accountId={accountId} accountName={account.data?.name ?? ''} />
    </>
  );
}

function StampsView() {
  const accounts = useListAccountsQuery({ type: 'CUSTOMER' });
  const risks = useListAccountRiskQuery();
  const byAccount = risksByAccount(risks.data);
  if (!accounts.data || !risks.data) return null;
  return (
    <ul data-slot="stamps">
      {accounts.data.map((a) => (
        <li key={a.id} data-account={a.name}>
          {a.name} <RiskStamp record={byAccount.get(a.id)} />
        </li>
      ))}
    </ul>
  );
}

const VIEWS: Record<string, () => React.JSX.Element | null> = { form: FormView, detail: DetailView, labour: LabourView, stamps: StampsView };

setup_translations();
const { store, persistor } = makeStore();
const View = VIEWS[view] ?? FormView;
createRoot(document.getElementById('root')!).render(
  <Provider store={store}>
    <PersistGate persistor={persistor} loading={null}>
      <I18nextProvider i18n={i18n}>
        <Language />
        <TooltipProvider>
          <HashRouter>
            <main data-screen={`harness-${view}`}>
              <View />
              <Where />
            </main>
          </HashRouter>
        </TooltipProvider>
        <Toaster closeLabel="×" />
      </I18nextProvider>
    </PersistGate>
  </Provider>,
);
