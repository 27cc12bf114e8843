import { Archive, ChevronLeft, ChevronRight, EllipsisVertical, Factory, Plus } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useParams } from 'react-router';
import { error_message } from '../../../api/errors';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { SearchableSelect } from '../../../components/SearchableSelect';
import { PageHeader } from '../../../components/PageHeader';
import { calendarDateOf, toDateText } from '../../../domain/calendarDate';
import { readDecimalOrZero } from '../../../domain/decimal';
import { dateLocaleOf } from '../../../domain/dates';
import { formatNumber } from '../../../domain/numberFormat';
import type { Movement, MovementType, Workshop } from '../../../domain/records';
import { companyTimeZone } from '../../../domain/timeZone';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { notificationActions } from '../../../store/slices/notification';
import { transactionActions } from '../../../store/slices/transaction';
import { workshopActions } from '../../../store/slices/workshop';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../../ui/dropdown-menu';
import { Kbd } from '../../../ui/kbd';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useListAccountsQuery } from '../../accounts';
import { useListUsersQuery } from '../../auth';
import { useShortcut } from '../../shortcuts';
import { useGetLookupsQuery } from '../../transactions';
import { gridTypeOptions, newEntryRow, newRowId } from '../../wizard';
import {
  useDeactivateWorkshopMutation,
  useDeleteMovementMutation,
  useDeleteWorkshopMutation,
  useGetWeeklyBalancesQuery,
  useGetWorkshopQuery,
  useListWorkshopsQuery,
  useReactivateWorkshopMutation,
} from '../api';
import { Comparison } from '../components/Comparison';
import { EntrySheet } from '../components/EntrySheet';
import { MovementTable } from '../components/MovementTable';
import { WorkshopDialog } from '../components/WorkshopDialog';
import { useWeekMovements, useWeekTransactions } from '../hooks/useWholeWeek';
import { useWorkshopForm } from '../hooks/useWorkshopForm';
import { type EntryRow, type EntryState, type SheetMode, bookingWeek, emptyRow, nextRow, prefillIsPast, rowFromMovement, rowsFromPrefill } from '../rules/entrySheet';
import {
  IN_TYPES,
  balanceWeekId,
  byTurkishName,
  currentWeek,
  defaultBalance,
  exceedsThreshold,
  gauge,
  givenOut,
  markText,
  plain2,
  postingRows,
  postingType,
  shortRange,
  weekOptionLabel,
  weekOptions,
  weekRange,
} from '../rules/workshopRules';
import '../workshops.css';

function ArchivedDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const { data = [] } = useListWorkshopsQuery({ include_inactive: true }, { skip: !open });
  const [reactivate] = useReactivateWorkshopMutation();
  const [remove, removing] = useDeleteWorkshopMutation();
  const [deleting, setDeleting] = useState<Workshop | null>(null);
  const archived = byTurkishName(data.filter((w) => w.is_active === false));
  const restore = async (w: Workshop) => {
    try {
      await reactivate(w.id).unwrap();
      show_toast('success', t('workshops:restored', { name: w.name }));
    } catch (e) {
      show_error_toast(e, error_message(e, t('workshops:restoreFailed')));
    }
  };
  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await remove(deleting.id).unwrap();
      show_toast('success', t('workshops:deleted', { name: deleting.name }));
      setDeleting(null);
    } catch (e) {
      show_error_toast(e, error_message(e, t('workshops:deleteWorkshopFailed')));
    }
  };
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-slot="archived-dialog">
        <DialogHeader>
          <DialogTitle>{t('workshops:archivedWorkshops')}</DialogTitle>
          <DialogDescription>{t('workshops:archivedDialogHint')}</DialogDescription>
        </DialogHeader>
        {archived.length === 0 ? (
          <p>{t('workshops:noArchived')}</p>
        ) : (
          <ul className="bv-ws-archived">
            {archived.map((w) => (
              <li key={w.id} data-slot="archived-workshop">
                <strong>{w.name}</strong>
                <span>{t(`workshops:typeLabel_${w.type}`, { defaultValue: w.type })}</span>
                <span>{t('workshops:scrapThresholdPct', { value: w.fire_threshold_pct ?? '' })}</span>
                <Button size="sm" variant="outline" onClick={() => void restore(w)}>
                  {t('workshops:reactivateWithOr')}
                </Button>
                <Button size="sm" variant="destructive" onClick={() => setDeleting(w)}>
                  {t('workshops:delete')}
                </Button>
              </li>
            ))}
          </ul>
        )}
        <ConfirmDialog
          open={deleting !== null}
          onOpenChange={(o) => !o && setDeleting(null)}
          title={t('workshops:deleteConfirm')}
          description={t('workshops:deleteWorkshopBody', { name: deleting?.name ?? '' })}
          confirmLabel={t('workshops:delete')}
          busy={removing.isLoading}
          destructive
          onConfirm={() => void confirmDelete()}
        />
      </DialogContent>
    </Dialog>
  );
}

function ScrapGauge({ rate, threshold }: { rate: number; threshold: number }) {
  const { t } = useTranslation();
  const g = gauge(rate, threshold);
  const zone = { normal: 'workshops:scrapZoneNormal', warning: 'workshops:scrapZoneWarning', critical: 'workshops:scrapZoneCritical' }[g.zone];
  return (
    <div className="bv-ws-gauge" data-slot="gauge" data-zone={g.zone}>
      <span>{`${t('workshops:scrapRateLower')} · ${t(zone)} · %${rate.toFixed(2)} / %${threshold.toFixed(2)}`}</span>
      <div className="bv-ws-gauge-bar" role="meter" aria-valuemin={0} aria-valuemax={g.end} aria-valuenow={rate} aria-label={t('workshops:scrapRateLower')}>
        {g.markerPct !== null && <i style={{ left: `${g.markerPct}%` }} />}
      </div>
      <div className="bv-ws-gauge-marks">
        {g.marks.map((m, i) => (
          <span key={i}>{`${markText(m)}%`}</span>
        ))}
      </div>
    </div>
  );
}

function PostDialog({ movements, workshop, onClose }: { movements: Movement[]; workshop: Workshop; onClose: () => void }) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const mapped = postingType(movements) ?? 'GOLD_GIVEN';
  const { data: accounts = [] } = useListAccountsQuery({ type: 'ALL', isArchived: false, limit: 500 });
  const { data: lookups } = useGetLookupsQuery();
  const [accountId, setAccountId] = useState<string>(workshop.linked_account_ids[0] ?? '');
  const account = accounts.find((a) => a.id === accountId) ?? null;
  const types = lookups && account ? gridTypeOptions(lookups, account.type, mapped).filter((c) => lookups.transaction_types.some((x) => x.code === c && x.is_active)) : [mapped];
  const [txType, setTxType] = useState(mapped);
  const gross = movements.reduce((s, m) => s.plus(readDecimalOrZero(m.weight_grams)), readDecimalOrZero(0));
  const go = () => {
    const rows = postingRows(movements, txType, workshop.name).map((r) => ({ ...newEntryRow(accountId, txType, newRowId()), ...r }));
    dispatch(
      transactionActions.openWizardWithType({
        accountId,
        txType,
        txLabel: t(`txTypes:${txType}`),
        initialRows: rows,
        weekNumber: movements[0]?.week_number ?? null,
        weekYear: movements[0]?.week_year ?? null,
      }),
    );
    onClose();
  };
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-slot="post-dialog">
        <DialogHeader>
          <DialogTitle>{t('workshops:postToAccount')}</DialogTitle>
          <DialogDescription>{`${movements.length}${t('workshops:movementsSuffix')} · ${formatNumber(gross, 2)}${t('workshops:gramSuffix')}`}</DialogDescription>
        </DialogHeader>
        <label>
          <span>{t('workshops:targetAccount')}</span>
          <NativeSelect aria-label={t('workshops:targetAccount')} value={accountId} onChange={(e) => setAccountId(e.target.value)}>
            {accounts.map((a) => (
              <NativeSelectOption key={a.id} value={a.id}>
                {a.name}
              </NativeSelectOption>
            ))}
          </NativeSelect>
        </label>
        <label>
          <span>{t('glossary:transactionType')}</span>
          <NativeSelect aria-label={t('glossary:transactionType')} value={txType} onChange={(e) => setTxType(e.target.value)}>
            {(types.includes(mapped) ? types : [mapped, ...types]).map((c) => (
              <NativeSelectOption key={c} value={c}>
                {t(`txTypes:${c}`)}
              </NativeSelectOption>
            ))}
          </NativeSelect>
        </label>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common:cancel')}
          </Button>
          <Button disabled={accountId === ''} onClick={go}>
            {t('workshops:transfer')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

const TYPE_BUTTON: Record<'DEPOSIT' | 'OUTPUT' | 'FIRE_LOSS', SheetMode> = { DEPOSIT: 'give', OUTPUT: 'receive', FIRE_LOSS: 'receive' };

function Detail({ id }: { id: string }) {
  const { t, i18n } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const owner = useAppSelector(selectRole) === 'OWNER';
  const detail = useAppSelector((s) => s.workshop.detail);
  const prefill = useAppSelector((s) => s.notification.notificationPrefill);
  const { data: preferences } = useGetUserPreferencesQuery();
  const zone = companyTimeZone(preferences);
  const locale = dateLocaleOf(i18n.language);
  const now = Date.now();
  const current = currentWeek(now, zone);
  const today = calendarDateOf(now, zone);

  const workshopQ = useGetWorkshopQuery(id, { refetchOnMountOrArgChange: true });
  const balancesQ = useGetWeeklyBalancesQuery(id, { refetchOnMountOrArgChange: true });
  const { data: active = [] } = useListWorkshopsQuery({ include_inactive: false });
  const { data: users = [] } = useListUsersQuery(undefined, { skip: !owner });
  const [deactivate] = useDeactivateWorkshopMutation();
  const [deleteMovement] = useDeleteMovementMutation();
  const form = useWorkshopForm({ announce: true, onCreated: (w) => navigate(`/workshops/${w.id}`, { replace: true }) });
  const [archivedOpen, setArchivedOpen] = useState(false);
  const [archiveAsk, setArchiveAsk] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [posting, setPosting] = useState<Movement[] | null>(null);
  const usedPrefill = useRef<number | null>(null);

  useEffect(() => {
    dispatch(workshopActions.workshopSelected(id));
    setSelected(new Set());
  }, [id, dispatch]);
  useEffect(() => () => void dispatch(workshopActions.resetDetail()), [dispatch]);
  // Read again when the window comes back or the connection returns.
  useEffect(() => {
    const again = () => {
      void workshopQ.refetch();
      void balancesQ.refetch();
    };
    window.addEventListener('focus', again);
    window.addEventListener('online', again);
    return () => {
      window.removeEventListener('focus', again);
      window.removeEventListener('online', again);
    };
  });

  const workshop = workshopQ.data;
  const balances = balancesQ.data ?? [];
  const options = weekOptions(balances);
  const fallback = defaultBalance(balances, current);
  const selectedId = detail.selectedWeekId ?? (fallback ? balanceWeekId(fallback) : null);
  useEffect(() => {
    if (detail.selectedWeekId === null && fallback && balancesQ.isSuccess) dispatch(workshopActions.setSelectedWeekId(balanceWeekId(fallback)));
  }, [detail.selectedWeekId, fallback, balancesQ.isSuccess, dispatch]);
  const balance = options.find((b) => balanceWeekId(b) === selectedId) ?? null;
  const week = balance ? { week: balance.week_number, year: balance.week_year } : null;
  const { movements = [] } = useWeekMovements(id, week);
  const accountId = workshop?.linked_account_ids[0] ?? null;
  const range = week ? weekRange(week.week, week.year) : null;
  // Calendar days, which the service reads in the company zone: the week's instants in UTC would
  // leave out what was made between midnight and 03:00 on its Monday in Istanbul.
  const transactions = useWeekTransactions(accountId, range ? toDateText(range.start) : '', range ? toDateText(range.end) : '', !owner || !week);
  const threshold = readDecimalOrZero(workshop?.fire_threshold_pct ?? 0).toNumber();

  // The sheet.
  const entry = detail.sheetBulkState as unknown as EntryState | null;
  const editing = (detail.editingMovement as Movement | null) ?? null;
  const forced = (detail.sheetForcedType as MovementType | null) ?? null;
  const mode = (detail.sheetMode === 'give' ? 'give' : 'receive') as SheetMode;
  const setEntry = (s: EntryState | null) => dispatch(workshopActions.setSheetBulkState(s as never));
  const openSheet = (type: 'DEPOSIT' | 'OUTPUT' | 'FIRE_LOSS' | null, m: SheetMode) => {
    const base: EntryState = entry && entry.workshopId === id && entry.source !== 'editing' ? entry : { workshopId: id, source: null, notificationId: null, weekNumber: null, weekYear: null, rows: [] };
    const rows = base.rows.length > 0 ? base.rows : [nextRow([], type, m, newRowId())];
    setEntry({ ...base, rows });
    dispatch(workshopActions.setEditingMovement(null));
    dispatch(workshopActions.setSheetForcedType(type));
    dispatch(workshopActions.setSheetMode(m));
    dispatch(workshopActions.setSheetOpen(true));
  };
  const editMovement = (m: Movement) => {
    if (m.workshop_id !== id) return;
    setEntry({ workshopId: id, source: 'editing', notificationId: null, weekNumber: m.week_number, weekYear: m.week_year, rows: [rowFromMovement(m, newRowId())] });
    dispatch(workshopActions.setEditingMovement(m));
    dispatch(workshopActions.setSheetForcedType(null));
    dispatch(workshopActions.setSheetMode(m.type === 'DEPOSIT' ? 'give' : 'receive'));
    dispatch(workshopActions.setSheetOpen(true));
  };
  const closeSheet = () => {
    setEntry(null);
    dispatch(workshopActions.setEditingMovement(null));
    dispatch(workshopActions.setSheetOpen(false));
  };

  // A workshop notification's pre-fill, used once.
  useEffect(() => {
    if (!prefill || prefill.targetWorkshopId !== id || usedPrefill.current === prefill.triggeredAt) return;
    usedPrefill.current = prefill.triggeredAt;
    dispatch(notificationActions._clearSelectedNotificationPayload());
    if (prefillIsPast(prefill, current)) {
      show_error_toast(t('workshops:pastWeekNotification', { week: prefill.weekNumber, year: prefill.weekYear }));
      return;
    }
    const filled = rowsFromPrefill(prefill, newRowId);
    setEntry({ workshopId: id, source: 'notification', notificationId: prefill.notificationId, weekNumber: prefill.weekNumber ?? null, weekYear: prefill.weekYear ?? null, rows: filled.rows });
    dispatch(workshopActions.setEditingMovement(null));
    dispatch(workshopActions.setSheetForcedType(null));
    dispatch(workshopActions.setSheetMode(filled.mode));
    dispatch(workshopActions.setSheetOpen(true));
  });

  const sheetOpen = detail.sheetOpen && entry !== null && entry.workshopId === id;
  useShortcut('F1', () => openSheet('DEPOSIT', 'give'), { enabled: !sheetOpen && !!workshop });
  useShortcut('F2', () => openSheet('OUTPUT', 'receive'), { enabled: !sheetOpen && !!workshop });
  useShortcut('F3', () => openSheet('FIRE_LOSS', 'receive'), { enabled: !sheetOpen && !!workshop });

  const selectedMovements = useMemo(() => movements.filter((m) => selected.has(m.id)), [movements, selected]);
  const select = (ids: string[], on: boolean) =>
    setSelected((s) => {
      const next = new Set(s);
      for (const x of ids) if (on) next.add(x);
      else next.delete(x);
      return next;
    });
  const deleteTarget = (detail.deleteTarget as Movement | null) ?? null;
  const confirmDelete = async () => {
    const m = deleteTarget;
    dispatch(workshopActions.setDeleteTarget(null));
    if (!m || m.type === 'CARRY_FORWARD' || m.workshop_id !== id) return;
    try {
      await deleteMovement({ workshop_id: id, movement_id: m.id }).unwrap();
    } catch (e) {
      show_error_toast(e, error_message(e, t('workshops:deleteFailed')));
    }
  };
  const archive = async () => {
    if (!workshop) return;
    try {
      await deactivate(workshop.id).unwrap();
      show_toast('success', t('workshops:archived', { name: workshop.name }));
      setArchiveAsk(false);
      navigate('/workshops');
    } catch (e) {
      show_error_toast(e, error_message(e, t('workshops:archiveFailed')));
    }
  };

  if (workshopQ.isError) {
    return (
      <div className="bv-ws-missing">
        <p>{t('workshops:notFound')}</p>
        <Link to="/workshops">{t('workshops:goBack')}</Link>
      </div>
    );
  }
  if (!workshop) return null;

  const pills = byTurkishName(active.some((w) => w.id === workshop.id) ? active : [...active, workshop]);
  const craftsmanName = users.find((u) => u.id === workshop.craftsmen_ids[0])?.name ?? t('workshops:craftsmanDefault');
  const rate = readDecimalOrZero(balance?.fire_loss_pct ?? 0).toNumber();
  const over = balance !== null && exceedsThreshold(balance.fire_loss_pct, workshop.fire_threshold_pct);
  const inRows = movements.filter((m) => IN_TYPES.has(m.type));
  const outRows = movements.filter((m) => !IN_TYPES.has(m.type));
  const postType = postingType(selectedMovements);
  const at = options.findIndex((b) => balanceWeekId(b) === selectedId);
  const moveWeek = (step: number) => {
    const next = options[at + step];
    if (next) dispatch(workshopActions.setSelectedWeekId(balanceWeekId(next)));
  };
  const g2 = (v: unknown) => `${formatNumber(readDecimalOrZero(v as string), 2)}${t('workshops:gHas')}`;
  const booking = bookingWeek(entry, current, today);

  return (
    <div className="bv-ws-detail">
      <PageHeader
        icon={<Factory size={20} />}
        title={workshop.name}
        subtitle={t(`workshops:typeLabel_${workshop.type}`, { defaultValue: workshop.type })}
        actions={
          owner && (
            <>
              {accountId && (
                <Button variant="outline" onClick={() => navigate(`/accounts/${accountId}`)}>
                  {t('workshops:goToAccount')}
                </Button>
              )}
              <Button variant="outline" onClick={() => setArchivedOpen(true)}>
                <Archive size={16} />
                {t('workshops:archiveButton')}
              </Button>
              <Button onClick={form.openCreate}>
                <Plus size={16} />
                {t('workshops:addWorkshop')}
              </Button>
              <DropdownMenu>
                <DropdownMenuTrigger asChild>
                  <Button variant="ghost" aria-label={t('workshops:actions')}>
                    <EllipsisVertical size={16} />
                  </Button>
                </DropdownMenuTrigger>
                <DropdownMenuContent>
                  <DropdownMenuItem onSelect={() => setTimeout(() => form.openEdit(workshop), 0)}>{t('workshops:edit')}</DropdownMenuItem>
                  <DropdownMenuItem onSelect={() => setTimeout(() => setArchiveAsk(true), 0)}>{t('workshops:archiveAction')}</DropdownMenuItem>
                </DropdownMenuContent>
              </DropdownMenu>
            </>
          )
        }
      />
      <div className="bv-ws-picker">
        <Button variant="ghost" aria-label={t('workshops:olderWeek')} disabled={at < 0 || at + 1 >= options.length} onClick={() => moveWeek(1)}>
          <ChevronLeft size={16} />
        </Button>
        <SearchableSelect
          options={options.map((b) => ({ value: balanceWeekId(b), label: weekOptionLabel(b, locale, t('workshops:weekOptionLabel')) }))}
          value={selectedId}
          onChange={(v) => v && dispatch(workshopActions.setSelectedWeekId(v))}
          placeholder={t('workshops:selectWeek')}
          searchPlaceholder={t('workshops:searchWeek')}
        />
        <Button variant="ghost" aria-label={t('workshops:newerWeek')} disabled={at <= 0} onClick={() => moveWeek(-1)}>
          <ChevronRight size={16} />
        </Button>
        <nav className="bv-ws-pills" aria-label={t('glossary:workshops')}>
          {pills.map((w) => (
            <Link key={w.id} to={`/workshops/${w.id}`} aria-current={w.id === id ? 'page' : undefined} title={`${w.name}${t('workshops:pillThreshold')}${w.fire_threshold_pct ?? ''}`}>
              {`${w.name} · ${t(`workshops:typeLabel_${w.type}`, { defaultValue: w.type })}`}
            </Link>
          ))}
        </nav>
      </div>
      <section className="bv-ws-summary" data-slot="week-summary">
        <h2>{balance ? `${t('workshops:weekLabel', { week: balance.week_number, year: balance.week_year })} · ${shortRange(weekRange(balance.week_number, balance.week_year), locale)}` : t('workshops:noWeekBalance')}</h2>
        <dl>
          <div data-slot="given">
            <dt>{t('workshops:goldReceivedFine')}</dt>
            <dd>{g2(balance?.given_pure_grams ?? 0)}</dd>
          </div>
          <div data-slot="given-out">
            <dt>{t('workshops:goldGivenFine')}</dt>
            <dd>{g2(givenOut(balance))}</dd>
          </div>
          <div data-slot="scrap" data-over={over || undefined}>
            <dt>{t('workshops:scrapFine')}</dt>
            <dd>
              {g2(balance?.fire_loss_grams ?? 0)}
              <span>{`%${plain2(balance?.fire_loss_pct ?? 0)}`}</span>
            </dd>
          </div>
          <div data-slot="remaining">
            <dt>{t('workshops:remainingFine')}</dt>
            <dd>{g2(balance?.remaining_pure_grams ?? 0)}</dd>
          </div>
        </dl>
        {balance && <ScrapGauge rate={rate} threshold={threshold} />}
      </section>
      <div className="bv-ws-actions">
        <Button onClick={() => openSheet('DEPOSIT', TYPE_BUTTON.DEPOSIT)}>
          {t('glossary:buyGold')}
          <Kbd>F1</Kbd>
        </Button>
        <Button onClick={() => openSheet('OUTPUT', TYPE_BUTTON.OUTPUT)}>
          {t('glossary:sellGold')}
          <Kbd>F2</Kbd>
        </Button>
        <Button variant="outline" onClick={() => openSheet('FIRE_LOSS', TYPE_BUTTON.FIRE_LOSS)}>
          {t('workshops:scrapWord')}
          <Kbd>F3</Kbd>
        </Button>
      </div>
      {owner && selected.size > 0 && (
        <div className="bv-ws-selection" data-slot="selection-bar">
          <span>{`${selected.size}${t('workshops:selectedSuffix')}`}</span>
          <Button variant="ghost" onClick={() => setSelected(new Set())}>
            {t('workshops:clearSelection')}
          </Button>
          <Button disabled={postType === null} title={postType === null ? t('workshops:separateScrapAndProduct') : undefined} onClick={() => setPosting(selectedMovements)}>
            {t('workshops:postToAccountLower')}
          </Button>
        </div>
      )}
      {week && (
        <div className="bv-ws-tables">
          <MovementTable
            slot="in-table"
            title={t('workshops:inTable')}
            hint={t('workshops:rawOrCarry')}
            rows={inRows}
            owner={owner}
            selected={selected}
            onSelect={select}
            onEdit={editMovement}
            onDelete={(m) => dispatch(workshopActions.setDeleteTarget(m))}
            emptyTitle={t('workshops:noGoldInWeek')}
            emptyHint={t('workshops:noGoldInWeekMessage')}
            emptyAction={t('glossary:buyGold')}
            onEmptyAction={() => openSheet('DEPOSIT', 'give')}
          />
          <MovementTable
            slot="out-table"
            title={t('workshops:outTable')}
            hint={t('workshops:productOrScrap')}
            rows={outRows}
            owner={owner}
            selected={selected}
            onSelect={select}
            onEdit={editMovement}
            onDelete={(m) => dispatch(workshopActions.setDeleteTarget(m))}
            emptyTitle={t('workshops:noProductOutWeek')}
            emptyHint={t('workshops:noProductOutWeekMessage')}
            emptyAction={t('glossary:sellGold')}
            onEmptyAction={() => openSheet('OUTPUT', 'receive')}
          />
        </div>
      )}
      {owner && accountId && week && transactions && (
        <Comparison transactions={transactions} movements={movements} balance={balance} craftsmanName={craftsmanName} timeZone={zone} />
      )}
      {sheetOpen && entry && (
        <EntrySheet
          state={entry}
          mode={mode}
          forcedType={forced}
          week={booking}
          editedId={editing?.id ?? null}
          remaining={readDecimalOrZero(fallback?.remaining_pure_grams ?? 0)}
          locale={locale}
          onRows={(rows: EntryRow[]) => setEntry({ ...entry, rows: rows.length > 0 ? rows : [emptyRow(newRowId(), forced ?? (mode === 'give' ? 'DEPOSIT' : 'OUTPUT'))] })}
          onClose={closeSheet}
        />
      )}
      <ConfirmDialog
        open={deleteTarget !== null}
        onOpenChange={(o) => !o && dispatch(workshopActions.setDeleteTarget(null))}
        title={t('workshops:txWillBeDeleted')}
        description={t('workshops:deleteTxConfirm')}
        confirmLabel={t('workshops:delete')}
        destructive
        onConfirm={() => void confirmDelete()}
      />
      <ConfirmDialog
        open={archiveAsk}
        onOpenChange={setArchiveAsk}
        title={t('workshops:archiveConfirm')}
        description={t('workshops:archiveWorkshopBody', { name: workshop.name, archive: t('workshops:archiveButton') })}
        confirmLabel={t('workshops:archiveAction')}
        onConfirm={() => void archive()}
      />
      {posting && (
        <PostDialog
          movements={posting}
          workshop={workshop}
          onClose={() => {
            setPosting(null);
            setSelected(new Set());
          }}
        />
      )}
      <ArchivedDialog open={archivedOpen} onClose={() => setArchivedOpen(false)} />
      <WorkshopDialog {...form} />
    </div>
  );
}

/** /workshops/:id: one workshop's weeks, movements and, for the owner, the comparison of records. */
export function WorkshopDetailPage() {
  const { id = '' } = useParams();
  return (
    <section data-screen="workshop-detail" className="bv-ws">
      <Detail id={id} />
    </section>
  );
}
