import '../accounts.css';
import { Bell, BellOff, MapPin, MoreHorizontal, Pencil, Phone, Plus, Printer } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useParams } from 'react-router';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { accountTypeLabel } from '../../../domain/accounts';
import { formatLongDate } from '../../../domain/dates';
import type { Account } from '../../../domain/records';
import { baseCurrencyOf } from '../../../domain/units';
import { vost_host } from '../../../host/vostHost';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { accountActions } from '../../../store/slices/account';
import { selectRole } from '../../../store/slices/auth';
import { receiptActions } from '../../../store/slices/receipt';
import { transactionActions } from '../../../store/slices/transaction';
import { Button } from '../../../ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../../ui/dropdown-menu';
import { Kbd } from '../../../ui/kbd';
import { Skeleton } from '../../../ui/skeleton';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useGetCompanyQuery } from '../../company';
import { SHORTCUTS, useShortcut } from '../../shortcuts';
import { useTour } from '../../tours';
import { useGetAccountBalanceQuery, useGetAccountQuery, useGetAccountTradeSummaryQuery, useToggleNotificationMuteMutation } from '../api';
import { AccountAvatar } from '../list/AccountAvatar';
import { LinkedCompanyBadge } from '../list/AccountItem';
import { AccountFormSlot } from '../list/AccountFormSlot';
import { daysSince, debtThreshold, isIntercompany, mayEdit, overdueStatus } from '../list/listRules';
import { OverduePill } from '../list/OverduePill';
import { AccountNotesPanel } from '../notes/AccountNotesPanel';
import { useAccountScreenParts } from '../parts';
import { BalanceCards } from './BalanceCards';
import { selectedOnPage, startsFirstTransactionTour } from './detailRules';
import { useDetailPrefills } from './useDetailPrefills';

const MAP_SEARCH = 'https://www.google.com/maps/search/?api=1&query=';
const MAX_RECEIPT_TRANSACTIONS = 20;

/** An address on one line: its line breaks read as ", ". */
export function addressLine(address: string): string {
  return address
    .split(/\r?\n/u)
    .map((l) => l.trim())
    .filter(Boolean)
    .join(', ');
}

function openMap(address: string) {
  const url = MAP_SEARCH + encodeURIComponent(address);
  const host = vost_host();
  if (host) host.openUrl(url).catch((error: unknown) => console.error('cannot open the map', error));
  else window.open(url, '_blank', 'noopener,noreferrer');
}

/** /accounts/:id: one account's header, balances, transactions, receipts and notes. */
export function AccountDetailPage() {
  const { id = '' } = useParams();
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { data: account, isLoading, isError } = useGetAccountQuery(id, { skip: !id });

  // Leaving the detail resets its state.
  useEffect(() => {
    dispatch(accountActions.accountSelected(id));
    return () => {
      dispatch(accountActions.resetDetail());
      dispatch(accountActions.accountDeselected());
    };
  }, [dispatch, id]);

  if (!account) {
    if (isLoading || !isError) {
      return (
        <section data-screen="account-detail" className="bv-acc-detail">
          <Skeleton className="bv-acc-ph-header" />
          <div className="bv-acc-cards">
            <Skeleton className="bv-acc-ph-card" />
            <Skeleton className="bv-acc-ph-card" />
          </div>
        </section>
      );
    }
    return (
      <section data-screen="account-detail" className="bv-acc-detail">
        <div data-slot="account-not-found" className="bv-acc-not-found" role="alert">
          <p>{t('transaction:accountNotFound')}</p>
          <Button asChild variant="outline">
            <Link to="/accounts">{t('accounts:goBack')}</Link>
          </Button>
        </div>
      </section>
    );
  }
  return <AccountDetail key={account.id} account={account} />;
}

function AccountDetail({ account }: { account: Account }) {
  const { t, i18n } = useTranslation();
  const dispatch = useAppDispatch();
  const parts = useAccountScreenParts();
  const { LockedLedger, ReceiptPreview } = parts;
  const role = useAppSelector(selectRole);
  const canWrite = role === 'OWNER';
  const detail = useAppSelector((s) => s.account.detail);
  const lastSaved = useAppSelector((s) => s.transaction.lastSaved);
  const { data: prefs } = useGetUserPreferencesQuery();
  const { data: company } = useGetCompanyQuery();
  const baseCurrency = baseCurrencyOf(company);
  const { data: balance } = useGetAccountBalanceQuery(account.id);
  const isCustomer = account.type === 'CUSTOMER';
  const { data: trade } = useGetAccountTradeSummaryQuery(account.id, { skip: !isCustomer });
  const threshold = debtThreshold(prefs?.['debt_threshold_days']);
  const days = daysSince(trade?.last_tx_at, Date.now());
  const overdue = overdueStatus(account.type, balance?.net_direction, days, threshold);
  const intercompany = isIntercompany(account.type);
  const typeLabel = accountTypeLabel(account.type, { t: (k, v) => t(k, v), exists: (k) => i18n.exists(k) });
  const { records, total } = parts.useLoadedTransactions();

  useTour('account-detail');

  // The first-transaction tour: a save for this account while the list was empty.
  const totalBefore = useRef<number | null>(null);
  const handledNonce = useRef<number | null>(lastSaved?.nonce ?? null);
  const [firstTour, setFirstTour] = useState(false);
  useEffect(() => {
    if (startsFirstTransactionTour(lastSaved, account.id, handledNonce.current, totalBefore.current)) setFirstTour(true);
    handledNonce.current = lastSaved?.nonce ?? null;
  }, [lastSaved, account.id]);
  useTour('account-first-transaction', { enabled: firstTour });

  const newTransaction = () => {
    totalBefore.current = total;
    dispatch(transactionActions.openWizard(account.id));
  };

  useDetailPrefills(account.id, parts.rowsFromWorkshopNotice, baseCurrency);

  const [toggleMute, muting] = useToggleNotificationMuteMutation();
  const mute = async () => {
    try {
      const r = await toggleMute(account.id).unwrap();
      show_toast('success', r.notifications_muted ? t('accounts:notificationsMutedBadge') : t('accounts:notificationsReEnabled'));
    } catch (e) {
      show_error_toast(e, t('accounts:settingSaveFailed'));
    }
  };

  // Print: the selected transactions on the loaded page, else the balance receipt.
  const [selected, setSelected] = useState<readonly string[]>([]);
  const [preview, setPreview] = useState<{ title: string; printTitle: string } | null>(null);
  const print = () => {
    const chosen = selectedOnPage(records, selected);
    const snapshots = balance?.snapshots ?? [];
    const num = (v: unknown) => (typeof v === 'number' ? v : Number(v ?? 0)) || 0;
    if (chosen.length === 0) {
      const shown = (unit: string) => -num(snapshots.find((s) => s.unit === unit)?.balance);
      const markup = parts.composeBalanceReceipt({
        company_name: company?.name ?? null,
        account_name: account.name,
        account_code: account.code,
        account_type_label: typeLabel,
        printed_at: new Date(),
        gold_balance: shown('GOLD_HAS'),
        base_balance: shown(baseCurrency),
        other_balances: snapshots
          .filter((s) => s.unit !== 'GOLD_HAS' && s.unit !== baseCurrency && Math.abs(num(s.balance)) > 0.005)
          .map((s) => ({ unit: s.unit, balance: -num(s.balance) })),
        base_currency: baseCurrency,
      });
      dispatch(receiptActions.setReceiptMarkupDoc(markup));
      dispatch(accountActions.setBalanceReceiptOpen(true));
      setPreview({ title: t('receipt:customerBalancePreview'), printTitle: t('accounts:balancePrintTitle', { name: account.name }) });
      return;
    }
    const markup = parts.composeTransactionsReceipt({
      company_name: company?.name ?? null,
      account_name: account.name,
      transactions: chosen,
      current_balances: snapshots.map((s) => ({ unit: s.unit, balance: -num(s.balance) })),
      base_currency: baseCurrency,
    });
    dispatch(receiptActions.setReceiptMarkupDoc(markup));
    dispatch(accountActions.setBalanceReceiptOpen(true));
    setPreview({
      title: t('accounts:transactionReceipt'),
      printTitle: t('accounts:transactionsPrintTitle', { count: chosen.length, name: account.name }),
    });
  };
  const closePreview = (open: boolean) => {
    if (open) return;
    dispatch(accountActions.setBalanceReceiptOpen(false));
    setPreview(null);
  };

  const [notesOpen, setNotesOpen] = useState(false);
  const openEdit = () => dispatch(accountActions.setEditOpen(true));
  const overlay = detail.editOpen || detail.balanceReceiptOpen || notesOpen;
  useShortcut(SHORTCUTS['account.new_transaction'].combination, newTransaction, { enabled: canWrite && !overlay, scope: 'page' });
  useShortcut(SHORTCUTS['account.edit'].combination, openEdit, { enabled: canWrite && mayEdit(account.type) && !overlay, scope: 'page' });
  useShortcut(SHORTCUTS['account.print_balance'].combination, print, { enabled: !overlay, scope: 'page' });
  useShortcut(SHORTCUTS['account.toggle_mute'].combination, () => void mute(), { enabled: canWrite && !overlay && !muting.isLoading, scope: 'page' });

  const address = account.address ? addressLine(account.address) : '';
  const muteTitle = account.notifications_muted ? t('accounts:notificationsOffClickToEnable') : t('accounts:muteNotificationsAction');
  const showTrade = !(account.type === 'WORKSHOP' || account.type === 'EXPENSE' || intercompany);

  return (
    <section data-screen="account-detail" className="bv-acc-detail">
      <header data-slot="account-header" className="bv-acc-detail-head">
        <AccountAvatar account={account} size={56} />
        <div className="bv-acc-detail-title">
          <div className="bv-acc-name-line">
            <h1 className="bv-acc-detail-name">{account.name}</h1>
            {overdue ? (
              <OverduePill status={overdue} ringed title={t('accounts:overdueHint', { count: overdue.days, threshold })} />
            ) : null}
            {account.linked_partner_company_id ? <LinkedCompanyBadge companyId={account.linked_partner_company_id} /> : null}
            <span className="bv-acc-badge">{typeLabel}</span>
            {account.code ? <span className="bv-acc-badge">{account.code}</span> : null}
            {account.is_archived ? (
              <span data-slot="archived-badge" className="bv-acc-badge bv-acc-badge-archived">
                {t('accounts:archivedBadge')}
              </span>
            ) : null}
          </div>
          <div className="bv-acc-meta">
            {account.phone ? (
              <a href={`tel:${account.phone}`} className="bv-acc-phone">
                <Phone aria-hidden size={14} />
                {account.phone}
              </a>
            ) : null}
            {address ? (
              <button
                type="button"
                className="bv-acc-address"
                title={`${address} — ${t('accounts:openInMapsHint')}`}
                aria-label={t('accounts:openAddressAria', { address })}
                onClick={() => openMap(address)}
              >
                <MapPin aria-hidden size={14} />
                {address}
              </button>
            ) : null}
          </div>
        </div>
        <div className="bv-acc-detail-actions">
          {canWrite ? (
            <Button data-tour="account.newTx" data-slot="new-transaction" onClick={newTransaction}>
              <Plus aria-hidden />
              {t('glossary:newTransaction')}
              <Kbd>{SHORTCUTS['account.new_transaction'].display}</Kbd>
            </Button>
          ) : null}
          {canWrite && mayEdit(account.type) ? (
            <Button variant="outline" data-tour="account.edit" data-slot="edit-account" onClick={openEdit}>
              <Pencil aria-hidden />
              {t('common:edit')}
              <Kbd>{SHORTCUTS['account.edit'].display}</Kbd>
            </Button>
          ) : null}
          <Button variant="outline" data-tour="account.receipt" data-slot="print" onClick={print}>
            <Printer aria-hidden />
            {t('common:print')}
            <Kbd>{SHORTCUTS['account.print_balance'].display}</Kbd>
          </Button>
          {canWrite ? (
            <Button
              variant="outline"
              size="icon"
              data-tour="account.mute"
              data-slot="mute"
              data-muted={account.notifications_muted}
              disabled={muting.isLoading}
              title={muteTitle}
              aria-label={muteTitle}
              onClick={() => void mute()}
            >
              {account.notifications_muted ? <BellOff aria-hidden /> : <Bell aria-hidden />}
            </Button>
          ) : null}
          {!intercompany ? (
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="ghost" size="icon" aria-label={t('accounts:moreActions')} title={t('accounts:moreActions')} data-slot="more-actions">
                  <MoreHorizontal aria-hidden />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                <DropdownMenuItem onSelect={() => setNotesOpen(true)}>{t('glossary:notes')}</DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          ) : null}
        </div>
      </header>

      <BalanceCards account={account} balance={balance} baseCurrency={baseCurrency} />

      {account.last_given_at || account.last_taken_at ? (
        <div className="bv-acc-last" data-slot="last-moves">
          {account.last_given_at ? (
            <span>
              {t('accounts:lastGiven')}
              {formatLongDate(account.last_given_at)}
            </span>
          ) : null}
          {account.last_taken_at ? (
            <span>
              {t('accounts:lastTaken')}
              {formatLongDate(account.last_taken_at)}
            </span>
          ) : null}
        </div>
      ) : null}

      {showTrade ? <div data-tour="account.tradeSummary" data-slot="trade-summary" className="bv-acc-trade" /> : null}

      <section data-tour="account.ledger" data-slot="account-ledger" className="bv-acc-ledger">
        <h2 className="bv-acc-section-title">{t('glossary:transactions')}</h2>
        <LockedLedger
          accountId={account.id}
          hideFilters
          hideNewButton
          disableSorting
          onSelectionChange={setSelected}
          onSelectionRefused={() => show_toast('warning', t('accounts:batchReceiptLimit', { max: MAX_RECEIPT_TRANSACTIONS }))}
        />
      </section>

      {preview ? (
        <ReceiptPreview open={detail.balanceReceiptOpen} onOpenChange={closePreview} title={preview.title} printTitle={preview.printTitle} accountName={account.name} />
      ) : null}
      <AccountNotesPanel
        open={notesOpen && !intercompany}
        onOpenChange={setNotesOpen}
        accountId={account.id}
        accountName={account.name}
        generalNote={account.notes ?? ''}
        mayWrite={canWrite}
      />
      <AccountFormSlot open={detail.editOpen} account={account} onClose={() => dispatch(accountActions.setEditOpen(false))} />
    </section>
  );
}
