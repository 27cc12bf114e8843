import '../accounts.css';
import { Eye, EyeOff, LayoutGrid, List, Plus, Search, Users, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { error_message } from '../../../api';
import { useGetUserPreferencesQuery, useUpdateUserPreferencesMutation } from '../../../api/endpoints/preferences';
import { PageHeader } from '../../../components/PageHeader';
import { accountTypeLabel, alarmingRisks } from '../../../domain/accounts';
import type { Account } from '../../../domain/records';
import { IS_ONLINE } from '../../../edition';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectReadOnlyScope, selectRole } from '../../../store/slices/auth';
import { accountActions } from '../../../store/slices/account';
import { BusyBar } from '../../../ui/busy-bar';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { EmptyDescription, EmptyHeader, EmptyState, EmptyTitle } from '../../../ui/empty-state';
import { TextInput } from '../../../ui/input';
import { Kbd } from '../../../ui/kbd';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { Skeleton } from '../../../ui/skeleton';
import { Spinner } from '../../../ui/spinner';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { cn } from '../../../ui/utils';
import { useGetMeQuery } from '../../auth';
import { useGetSubCompaniesQuery } from '../../company';
import { SHORTCUTS, useShortcut } from '../../shortcuts';
import { useTour } from '../../tours';
import {
  useArchiveAccountMutation,
  useDeleteAccountMutation,
  useGetAccountQuery,
  useListAccountRiskQuery,
  useToggleNotificationMuteMutation,
} from '../api';
import { useAccountScreenParts } from '../parts';
import { AccountFormSlot } from './AccountFormSlot';
import { useBalancesVisible } from './useBalancesVisible';
import { AccountItem } from './AccountItem';
import { AccountTypeIcon } from './AccountAvatar';
import {
  MORE_MARGIN_PX,
  SEARCH_DELAY_MS,
  archiveFailureKey,
  debtThreshold,
  deleteFailure,
  filtersNarrow,
  overdueStatus,
  toggleDirection,
  typeBarTypes,
} from './listRules';
import { SummaryBar } from './SummaryBar';
import { useAccountPages } from './useAccountPages';

interface Target {
  id: string;
  name: string;
  is_archived?: boolean;
}

const SORTS = [
  { value: 'last_activity', label: 'accounts:lastTransaction', title: 'accounts:sortRecentFirst', tour: undefined },
  { value: 'vip', label: null, title: 'accounts:sortActiveFirst', tour: 'accounts.karne' },
  { value: 'name', label: null, title: null, tour: undefined },
  { value: 'overdue', label: 'common:overdue', title: 'accounts:sortOverdueFirst', tour: 'accounts.overdue' },
] as const;
// Fixed texts of the two sorts named by their own letters.
const SORT_TEXT: Record<string, string> = { vip: 'VIP', name: 'A - Z' };

function useDebounced<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

function Placeholders({ layout, count }: { layout: string; count: number }) {
  return (
    <>
      {Array.from({ length: count }, (_, i) => (
        <Skeleton key={i} data-slot="account-placeholder" className={layout === 'grid' ? 'bv-acc-ph-card' : 'bv-acc-ph-row'} />
      ))}
    </>
  );
}

/** /accounts: the searchable, filterable, endless list of current accounts. */
export function AccountsPage() {
  const { t, i18n } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const filters = useAppSelector((s) => s.account.filters);
  const list = useAppSelector((s) => s.account.list);
  const role = useAppSelector(selectRole);
  const viewingOther = useAppSelector(selectReadOnlyScope);
  const canWrite = role === 'OWNER';
  const viewMode = list.viewMode === 'list' ? 'list' : 'grid';

  const { data: prefs } = useGetUserPreferencesQuery();
  const [savePrefs] = useUpdateUserPreferencesMutation();
  const threshold = debtThreshold(prefs?.['debt_threshold_days']);
  const { visible: balancesVisible, toggle: toggleBalances } = useBalancesVisible();

  // The saved view mode, once known, sets the mode.
  const savedMode = prefs?.['account_list_view_mode'];
  useEffect(() => {
    if (savedMode === 'grid' || savedMode === 'list') dispatch(accountActions.setViewMode(savedMode));
  }, [savedMode, dispatch]);
  const setViewMode = (mode: 'grid' | 'list') => {
    dispatch(accountActions.setViewMode(mode));
    savePrefs({ account_list_view_mode: mode }).catch(() => undefined);
  };

  // Leaving the page clears its dialogs and the search; filters, sort and view mode stay.
  useEffect(
    () => () => {
      dispatch(accountActions.resetList());
      dispatch(accountActions.filterChanged({ search: '' }));
    },
    [dispatch],
  );

  const { data: me } = useGetMeQuery();
  const { data: subCompanies = [] } = useGetSubCompaniesQuery(undefined, { skip: !IS_ONLINE || viewingOther });
  const { useLookups } = useAccountScreenParts();
  const { data: lookups } = useLookups();
  const types = typeBarTypes(
    (lookups?.account_types ?? []).map((a) => a.code),
    { online: IS_ONLINE, isMain: me?.is_main, viewingOther, hasSubCompanies: subCompanies.length > 0 },
  );
  const typeLabel = (code: string) => accountTypeLabel(code, { t: (k, v) => t(k, v), exists: (k) => i18n.exists(k) });

  const search = useDebounced(filters.search.trim(), SEARCH_DELAY_MS);
  const args = useMemo(
    () => ({
      type: filters.type,
      isArchived: filters.isArchived,
      hasBalance: filters.hasBalance ?? undefined,
      directions: filters.directions.length > 0 ? filters.directions : undefined,
      search: search || undefined,
      sortBy: filters.sortBy,
      excludeIntercompany: true,
      includeBalance: true,
    }),
    [filters.type, filters.isArchived, filters.hasBalance, filters.directions, search, filters.sortBy],
  );
  const pages = useAccountPages(args);
  const lagging = search !== filters.search.trim();
  const busy = lagging || pages.reloading;

  useEffect(() => {
    if (pages.error) show_error_toast(pages.error, error_message(pages.error));
  }, [pages.error]);

  const { data: risks } = useListAccountRiskQuery();
  const riskOf = useMemo(() => alarmingRisks((risks ?? []).flatMap((r) => (r.account_id ? [{ account_id: r.account_id, score: r.score, band: r.band, age_days: r.age_days ?? null }] : []))), [risks]);

  // Endless loading: the marker under the list within 360 px of view asks for the next page.
  const marker = useRef<HTMLDivElement | null>(null);
  const { hasMore, loadMore } = pages;
  useEffect(() => {
    const el = marker.current;
    if (!el || !hasMore) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && loadMore(), {
      rootMargin: `0px 0px ${MORE_MARGIN_PX}px 0px`,
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [hasMore, loadMore, pages.accounts.length]);

  const change = (f: Partial<typeof filters>) => dispatch(accountActions.filterChanged(f));

  // The form of the account named by the address's `edit`, then back to `back`.
  const editId = params.get('edit');
  const loadedEdit = editId ? pages.accounts.find((a) => a.id === editId) : undefined;
  const { data: fetchedEdit } = useGetAccountQuery(editId ?? '', { skip: !editId || !!loadedEdit });
  const editTarget = loadedEdit ?? fetchedEdit;
  useEffect(() => {
    if (!editId || !editTarget) return;
    dispatch(accountActions.setEditingAccount(editTarget));
    dispatch(accountActions.setPostEditBack(params.get('back') ?? ''));
    const next = new URLSearchParams(params);
    next.delete('edit');
    next.delete('back');
    setParams(next, { replace: true });
  }, [editId, editTarget, params, setParams, dispatch]);
  const closeForm = () => {
    dispatch(accountActions.setCreateDialogOpen(false));
    dispatch(accountActions.setEditingAccount(null));
    if (list.postEditBack) {
      const back = list.postEditBack;
      dispatch(accountActions.setPostEditBack(''));
      void navigate(back);
    }
  };

  const openNew = () => {
    if (!list.createDialogOpen && !list.editingAccount) dispatch(accountActions.setCreateDialogOpen(true));
  };
  useShortcut(SHORTCUTS['account.new'].combination, openNew, { enabled: canWrite, scope: 'page' });

  const [muting, setMuting] = useState<ReadonlySet<string>>(new Set());
  const [toggleMute] = useToggleNotificationMuteMutation();
  const onMute = useCallback(
    async (a: Account) => {
      setMuting((s) => new Set(s).add(a.id));
      try {
        const result = await toggleMute(a.id).unwrap();
        pages.patch(a.id, { notifications_muted: result.notifications_muted });
      } catch (e) {
        show_error_toast(e, t('accounts:notificationChangeFailed'));
      } finally {
        setMuting((s) => {
          const next = new Set(s);
          next.delete(a.id);
          return next;
        });
      }
    },
    [toggleMute, pages, t],
  );

  const archiveTarget = list.archiveTarget as Target | null;
  const deleteTarget = list.deleteTarget as Target | null;
  const [archive, archiving] = useArchiveAccountMutation();
  const [remove, deleting] = useDeleteAccountMutation();
  const confirmArchive = async () => {
    if (!archiveTarget) return;
    try {
      await archive(archiveTarget.id).unwrap();
      show_toast('success', archiveTarget.is_archived ? t('accounts:unarchivedDone') : t('accounts:archivedDone'));
      pages.remove(archiveTarget.id);
      dispatch(accountActions.setArchiveTarget(null));
    } catch (e) {
      // The dialog stays open: the owner may close it or try again after settling the balance.
      show_error_toast(e, t(archiveFailureKey(e)));
    }
  };
  const confirmDelete = async () => {
    if (!deleteTarget) return;
    try {
      await remove(deleteTarget.id).unwrap();
      show_toast('success', t('accounts:deletedDone'));
      pages.remove(deleteTarget.id);
    } catch (e) {
      const f = deleteFailure(e);
      show_error_toast(e, 'message' in f ? f.message : 'count' in f ? t(f.key, { count: f.count }) : t(f.key));
    }
    dispatch(accountActions.setDeleteTarget(null));
  };

  const accounts = pages.accounts;
  useTour('accounts', { enabled: !(pages.firstLoad && accounts.length === 0) });

  let body;
  if (pages.firstLoad && accounts.length === 0) {
    body = <Placeholders layout={viewMode} count={12} />;
  } else if (accounts.length === 0 && !busy) {
    body = (
      <EmptyState data-slot="accounts-empty" className="bv-acc-empty">
        <EmptyHeader>
          <EmptyTitle>{t('errors:notFound')}</EmptyTitle>
          <EmptyDescription>{filtersNarrow(filters) ? t('accounts:tryClearingFilters') : t('accounts:emptyHint')}</EmptyDescription>
        </EmptyHeader>
      </EmptyState>
    );
  } else {
    body = accounts.map((a, index) => (
      <AccountItem
        key={a.id}
        account={a}
        layout={viewMode}
        index={index}
        hidden={!balancesVisible}
        overdue={overdueStatus(a.type, a.net_direction, a.days_since_activity, threshold)}
        canWrite={canWrite}
        muting={muting.has(a.id)}
        risk={riskOf.get(a.id) ?? null}
        onOpen={(id) => void navigate(`/accounts/${id}`)}
        onEdit={(x) => dispatch(accountActions.setEditingAccount(x))}
        onMute={(x) => void onMute(x)}
        onArchive={(x) => dispatch(accountActions.setArchiveTarget({ id: x.id, name: x.name, is_archived: x.is_archived }))}
        onDelete={(x) => dispatch(accountActions.setDeleteTarget({ id: x.id, name: x.name }))}
      />
    ));
  }

  return (
    <section data-screen="accounts" className={cn('bv-acc-page', balancesVisible && 'bv-acc-with-summary')}>
      <PageHeader
        icon={<Users size={20} />}
        title={t('dashboard:currentAccounts')}
        subtitle={`${accounts.length} ${t('accounts:recordsWord')}`}
        actions={
          <>
            <div className="bv-acc-view" data-tour="accounts.view" role="group">
              <Button size="icon" variant={viewMode === 'grid' ? 'active' : 'ghost'} aria-pressed={viewMode === 'grid'} aria-label={t('accounts:cardView')} title={t('accounts:cardView')} onClick={() => setViewMode('grid')}>
                <LayoutGrid aria-hidden />
              </Button>
              <Button size="icon" variant={viewMode === 'list' ? 'active' : 'ghost'} aria-pressed={viewMode === 'list'} aria-label={t('accounts:listView')} title={t('accounts:listView')} onClick={() => setViewMode('list')}>
                <List aria-hidden />
              </Button>
            </div>
            {canWrite ? (
              <Button data-tour="accounts.add" data-slot="add-account" onClick={openNew}>
                <Plus aria-hidden />
                <span className="bv-wide-only">{t('dashboard:addAccount')}</span>
                <span className="bv-narrow-only">{t('accounts:add')}</span>
                <Kbd>{SHORTCUTS['account.new'].display}</Kbd>
              </Button>
            ) : null}
          </>
        }
      />

      <div className="bv-acc-toolbar">
        <div className="bv-acc-search" data-tour="accounts.search">
          <Search aria-hidden size={16} />
          <TextInput
            type="search"
            aria-label={t('accounts:searchPlaceholderFull')}
            placeholder={t('accounts:searchPlaceholderFull')}
            value={filters.search}
            onChange={(e) => change({ search: e.target.value })}
          />
          {filters.search ? (
            <Button size="icon" variant="ghost" aria-label={t('accounts:clearSearch')} title={t('accounts:clearSearch')} onClick={() => change({ search: '' })}>
              <X aria-hidden />
            </Button>
          ) : null}
        </div>
        <div className="bv-acc-buttons" data-tour="accounts.filter" role="group">
          {SORTS.map((s) => (
            <Button
              key={s.value}
              size="sm"
              data-sort={s.value}
              data-tour={s.tour}
              variant={filters.sortBy === s.value ? 'active' : 'outline'}
              aria-pressed={filters.sortBy === s.value}
              title={s.title ? t(s.title) : undefined}
              onClick={() => change({ sortBy: s.value })}
            >
              {s.label ? t(s.label) : SORT_TEXT[s.value]}
            </Button>
          ))}
        </div>
        <div className="bv-acc-buttons" data-tour="accounts.directionFilter" role="group">
          <Button size="sm" data-filter="balance" variant={filters.hasBalance ? 'active' : 'outline'} aria-pressed={!!filters.hasBalance} onClick={() => change({ hasBalance: filters.hasBalance ? null : true })}>
            {t('accounts:withBalance')}
          </Button>
          <Button
            size="sm"
            data-filter="payable"
            variant={filters.directions.includes('payable') ? 'active' : 'outline'}
            aria-pressed={filters.directions.includes('payable')}
            title={t('accounts:creditorsToThem')}
            onClick={() => change({ directions: toggleDirection(filters.directions, 'payable') })}
          >
            {t('glossary:creditors')}
          </Button>
          <Button
            size="sm"
            data-filter="receivable"
            variant={filters.directions.includes('receivable') ? 'active' : 'outline'}
            aria-pressed={filters.directions.includes('receivable')}
            title={t('accounts:debtorsToUs')}
            onClick={() => change({ directions: toggleDirection(filters.directions, 'receivable') })}
          >
            {t('glossary:debtors')}
          </Button>
          <Button size="sm" data-filter="archived" variant={filters.isArchived ? 'active' : 'outline'} aria-pressed={filters.isArchived} onClick={() => change({ isArchived: !filters.isArchived })}>
            {t('common:archived')}
          </Button>
          <Button
            size="sm"
            data-filter="balances"
            variant={balancesVisible ? 'active' : 'outline'}
            aria-pressed={balancesVisible}
            title={balancesVisible ? t('accounts:hideBalances') : t('accounts:showBalances')}
            onClick={toggleBalances}
          >
            {balancesVisible ? <Eye aria-hidden /> : <EyeOff aria-hidden />}
            {t('glossary:balances')}
          </Button>
        </div>
      </div>

      <div className="bv-acc-typebar bv-wide-only" role="tablist">
        {['ALL', ...types].map((code) => (
          <Button
            key={code}
            role="tab"
            size="sm"
            data-type={code}
            aria-selected={filters.type === code}
            variant={filters.type === code ? 'active' : 'ghost'}
            onClick={() => change({ type: code, search: '' })}
          >
            {code === 'ALL' ? null : <AccountTypeIcon type={code} />}
            {code === 'ALL' ? t('common:all') : typeLabel(code)}
          </Button>
        ))}
      </div>
      <NativeSelect className="bv-narrow-only" aria-label={t('accounts:accountTypeUpper')} value={filters.type} onChange={(e) => change({ type: e.target.value, search: '' })}>
        {['ALL', ...types].map((code) => (
          <NativeSelectOption key={code} value={code}>
            {code === 'ALL' ? t('common:all') : typeLabel(code)}
          </NativeSelectOption>
        ))}
      </NativeSelect>

      <BusyBar busy={busy} />
      <div data-slot="account-list" data-tour="accounts.list" data-busy={busy || undefined} className={cn('bv-acc-list', `bv-acc-list-${viewMode}`, busy && 'bv-acc-dimmed')}>
        {body}
        {pages.loadingMore ? <Placeholders layout={viewMode} count={viewMode === 'grid' ? 3 : 4} /> : null}
      </div>
      {pages.loadingMore ? (
        <div className="bv-acc-more" data-slot="loading-more">
          <Spinner />
          {t('accounts:loadingMore')}
        </div>
      ) : null}
      <div ref={marker} data-slot="more-marker" className="bv-acc-marker" />

      {balancesVisible ? <SummaryBar type={filters.type} /> : null}

      <ConfirmDialog
        open={!!archiveTarget}
        onOpenChange={(open) => !open && !archiving.isLoading && dispatch(accountActions.setArchiveTarget(null))}
        title={archiveTarget?.is_archived ? t('accounts:willBeUnarchived') : t('accounts:willBeArchived')}
        description={t('accounts:statusChangeBody', { name: archiveTarget?.name ?? '' })}
        confirmLabel={archiveTarget?.is_archived ? t('common:unarchive') : t('common:archiveTo')}
        cancelLabel={t('common:cancelAction')}
        busy={archiving.isLoading}
        onConfirm={() => void confirmArchive()}
      />
      <ConfirmDialog
        open={!!deleteTarget}
        onOpenChange={(open) => !open && !deleting.isLoading && dispatch(accountActions.setDeleteTarget(null))}
        title={t('accounts:deleteAccountTitle')}
        description={t('accounts:deleteAccountBody', { name: deleteTarget?.name ?? '' })}
        confirmLabel={t('accounts:deleteAccountAction')}
        cancelLabel={t('common:cancelAction')}
        destructive
        busy={deleting.isLoading}
        onConfirm={() => void confirmDelete()}
      />
      <AccountFormSlot
        open={list.createDialogOpen || !!list.editingAccount}
        account={(list.editingAccount as Account | null) ?? null}
        onClose={closeForm}
      />
    </section>
  );
}
