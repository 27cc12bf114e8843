import { ArrowLeft, Pencil, Plus, Printer, Trash2, Wallet } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { Pager } from '../../../components/Pager';
import { calendarDateOf, toDateText } from '../../../domain/calendarDate';
import { formatNumber, formatTry } from '../../../domain/numberFormat';
import type { Advance, PersonnelDetail } from '../../../domain/records';
import { companyTimeZone } from '../../../domain/timeZone';
import { baseCurrencyOf } from '../../../domain/units';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { personnelActions } from '../../../store/slices/personnel';
import { receiptActions } from '../../../store/slices/receipt';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { EmptyContent, EmptyDescription, EmptyState, EmptyTitle } from '../../../ui/empty-state';
import { Skeleton } from '../../../ui/skeleton';
import { useGetCompanyQuery } from '../../company';
import { composeStaffReceipt, ReceiptDialog } from '../../receipts';
import { useDeleteAdvanceMutation, useGetPersonnelQuery, useListAdvancesQuery } from '../api';
import { AdvanceEntryDialog } from '../components/AdvanceEntryDialog';
import { RoleBadge, roleLabelKey } from '../components/RoleBadge';
import { StaffMemberDialog } from '../components/StaffMemberDialog';
import { WageDialog } from '../components/WageDialog';
import { useGramPrice, useRequestToasts } from '../hooks';
import { ADVANCES_PAGE_SIZE, balanceDirection, clampPage, fineEquivalent, figureOrZero, receiptDateLabel, runningBalances } from '../rules/staffRules';
import '../personnel.css';

const DIRECTION_TEXT = { settled: 'personnel:accountClosedNoAdvance', open: 'personnel:openAdvanceDeduct', over: 'personnel:overDeducted' } as const;

function signedMoney(value: number): string {
  return (value > 0.004 ? '+' : '') + formatTry(value, 2);
}

function NotFound() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <EmptyState data-slot="staff-not-found">
      <EmptyTitle>{t('personnel:notFound')}</EmptyTitle>
      <EmptyDescription>{t('personnel:entryGoneHint')}</EmptyDescription>
      <EmptyContent>
        <Button onClick={() => navigate('/personnel')}>
          <ArrowLeft size={14} /> {t('personnel:backToList')}
        </Button>
      </EmptyContent>
    </EmptyState>
  );
}

interface HistoryProps {
  detail: PersonnelDetail;
  entries: readonly Advance[];
  loading: boolean;
  owner: boolean;
  onAdd: () => void;
  onEdit: (a: Advance) => void;
  onDelete: (a: Advance) => void;
  onPrint: (a: Advance) => void;
  page: number;
  setPage: (p: number) => void;
}

function AdvanceHistory({ detail, entries, loading, onAdd, onEdit, onDelete, onPrint, page, setPage }: HistoryProps) {
  const { t } = useTranslation();
  const net = figureOrZero(detail.balance.net);
  const rows = useMemo(() => runningBalances(entries, net), [entries, net]);
  const shown = clampPage(page, rows.length);
  const slice = rows.slice((shown - 1) * ADVANCES_PAGE_SIZE, shown * ADVANCES_PAGE_SIZE);
  return (
    <section className="bv-staff-history" aria-label={t('personnel:advanceHistory')}>
      <header>
        <h2>{t('personnel:advanceHistory')}</h2>
        <Button onClick={onAdd}>
          <Plus size={14} /> {t('personnel:addAdvance')}
        </Button>
      </header>
      {loading ? (
        <Skeleton className="bv-staff-table-skeleton" />
      ) : rows.length === 0 ? (
        <EmptyState data-slot="advances-empty">
          <EmptyTitle>{t('personnel:noAdvances')}</EmptyTitle>
          <EmptyDescription>{t('personnel:advancesEmptyHint')}</EmptyDescription>
          <EmptyContent>
            <Button onClick={onAdd}>{t('personnel:addFirstRecord')}</Button>
          </EmptyContent>
        </EmptyState>
      ) : (
        <>
          <table className="bv-staff-table" data-slot="advance-table">
            <thead>
              <tr>
                <th>{t('personnel:colDate')}</th>
                <th>{t('personnel:colType')}</th>
                <th>{t('personnel:colAmount')}</th>
                <th>{t('personnel:balanceCash')}</th>
                <th>{t('personnel:colNote')}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {slice.map(({ entry, balanceAfter }) => (
                <tr key={entry.id} data-slot="advance-row">
                  <td>{receiptDateLabel(entry.date)}</td>
                  <td>
                    <Badge variant={entry.type === 'ADVANCE' ? 'destructive' : 'success'}>{t(entry.type === 'ADVANCE' ? 'personnel:advance' : 'personnel:deduction')}</Badge>
                  </td>
                  <td data-slot="advance-amount">{formatNumber(figureOrZero(entry.amount), 2)}</td>
                  <td data-slot="advance-balance" data-direction={balanceDirection(balanceAfter)}>
                    {formatNumber(balanceAfter, 2)}
                  </td>
                  <td>{entry.notes || t('personnel:none')}</td>
                  <td className="bv-staff-row-actions">
                    <Button size="sm" variant="ghost" aria-label={t('personnel:printReceipt')} onClick={() => onPrint(entry)}>
                      <Printer size={14} />
                    </Button>
                    <Button size="sm" variant="ghost" aria-label={t('personnel:editEntry')} onClick={() => onEdit(entry)}>
                      <Pencil size={14} />
                    </Button>
                    <Button size="sm" variant="ghost" aria-label={t('personnel:deleteEntry')} onClick={() => onDelete(entry)}>
                      <Trash2 size={14} />
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr data-slot="advance-totals">
                <td>
                  {t('personnel:sigma')} {t('personnel:total')}
                  {rows.length > ADVANCES_PAGE_SIZE ? <small> {t('personnel:allRecordsLower')}</small> : null}
                </td>
                <td />
                <td>
                  <span className="bv-staff-red">
                    {t('personnel:advance')} {formatNumber(figureOrZero(detail.balance.total_advances), 2)}
                  </span>{' '}
                  <span className="bv-staff-green">
                    {t('personnel:deduction')} {formatNumber(figureOrZero(detail.balance.total_deductions), 2)}
                  </span>
                </td>
                <td data-direction={balanceDirection(net)}>{formatNumber(net, 2)}</td>
                <td colSpan={2} />
              </tr>
            </tfoot>
          </table>
          <Pager total={rows.length} page={shown} pageSize={ADVANCES_PAGE_SIZE} onPageChange={setPage} />
        </>
      )}
    </section>
  );
}

/** One member: the balance of advances, the weekly wage and the history of entries. */
export function PersonnelDetailPage() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { id = '' } = useParams();
  const role = useAppSelector(selectRole);
  const owner = role === 'OWNER';
  const member = useGetPersonnelQuery(id);
  const advances = useListAdvancesQuery(id);
  const { data: company } = useGetCompanyQuery();
  const { data: preferences } = useGetUserPreferencesQuery();
  const gram = useGramPrice();
  const toasts = useRequestToasts();
  const [page, setPage] = useState(1);
  const [wageOpen, setWageOpen] = useState(false);
  const [entryDialog, setEntryDialog] = useState<{ entry: Advance | null } | null>(null);
  const [deleting, setDeleting] = useState<Advance | null>(null);
  const [receiptOpen, setReceiptOpen] = useState(false);
  const [printTitle, setPrintTitle] = useState('');
  const [remove, removing] = useDeleteAdvanceMutation();
  const today = toDateText(calendarDateOf(Date.now(), companyTimeZone(preferences)));

  if (member.isLoading) return <section data-screen="personnel-detail" className="bv-staff"><Skeleton className="bv-staff-header-skeleton" /></section>;
  if (!member.data) return <section data-screen="personnel-detail" className="bv-staff"><NotFound /></section>;

  const detail = member.data;
  const p = detail.personnel;
  const net = figureOrZero(detail.balance.net);
  const direction = balanceDirection(net);
  const wage = figureOrZero(p.weekly_salary_try);
  const fine = fineEquivalent(wage, gram);

  const print = (entry: Advance) => {
    const kind = t(entry.type === 'ADVANCE' ? 'personnel:advance' : 'personnel:deduction');
    const date = receiptDateLabel(entry.date);
    const markup = composeStaffReceipt({
      company_name: company?.name ?? null,
      staff_name: p.name,
      role_label: t(roleLabelKey(p.role)),
      type_label: kind,
      amount: figureOrZero(entry.amount),
      date_label: date,
      note: entry.notes ?? null,
      base_currency: baseCurrencyOf(company),
      title: t('receipt:staffAdvanceUpper'),
      brand_line: t('receipt:brandLine'),
    });
    dispatch(receiptActions.setReceiptMarkupDoc(markup));
    setPrintTitle(`Personel-${p.name}-${date}`);
    setReceiptOpen(true);
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    const result = await remove({ personnel_id: p.id, advance_id: deleting.id });
    if ('error' in result) {
      toasts.failure(result.error);
      return;
    }
    toasts.success(t('personnel:entryDeleted'));
    setDeleting(null);
  };

  return (
    <section data-screen="personnel-detail" className="bv-staff">
      <header className="bv-staff-detail-header">
        <div>
          <h1>{p.name}</h1>
          <RoleBadge role={p.role} />
          {!p.is_active ? <Badge variant="outline">{t('common:inactive')}</Badge> : null}
          <p>{p.phone || t('personnel:noPhone')}</p>
        </div>
        {owner ? (
          <div className="bv-staff-actions">
            <Button variant="outline" onClick={() => setWageOpen(true)}>
              <Wallet size={14} /> {t('personnel:updateWage')}
            </Button>
            <Button variant="outline" onClick={() => dispatch(personnelActions.openEdit(p.id))}>
              <Pencil size={14} /> {t('common:edit')}
            </Button>
          </div>
        ) : null}
      </header>
      <div className="bv-staff-cards">
        <article data-slot="net-balance" data-direction={direction}>
          <small>{t('personnel:netBalance')}</small>
          <strong>{signedMoney(net)}</strong>
          <p>{t(DIRECTION_TEXT[direction])}</p>
        </article>
        <article data-slot="weekly-wage">
          <small>{t('personnel:weeklyWage')}</small>
          <strong>{formatTry(wage, 0)}</strong>
          <p>
            {wage > 0 && fine !== null
              ? `${t('personnel:fineEquivalent')} ${t('personnel:memberFine', { grams: formatNumber(fine, 3) })}`
              : wage > 0
                ? t('personnel:waitingForRate')
                : t('personnel:noWeeklyWage')}
          </p>
        </article>
      </div>
      <AdvanceHistory
        detail={detail}
        entries={advances.data ?? []}
        loading={advances.isLoading}
        owner={owner}
        page={page}
        setPage={setPage}
        onAdd={() => setEntryDialog({ entry: null })}
        onEdit={(entry) => setEntryDialog({ entry })}
        onDelete={setDeleting}
        onPrint={print}
      />
      <AdvanceEntryDialog
        personnelId={p.id}
        entry={entryDialog?.entry ?? null}
        open={entryDialog !== null}
        today={today}
        onClose={() => setEntryDialog(null)}
        onAdded={() => setPage(1)}
      />
      <WageDialog personnelId={p.id} current={wage} open={wageOpen} onClose={() => setWageOpen(false)} />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        title={t('personnel:deleteEntry')}
        description={t('personnel:deleteEntryBody', { kind: t(deleting?.type === 'DEDUCTION' ? 'personnel:deduction' : 'personnel:advance') })}
        confirmLabel={t('common:delete')}
        cancelLabel={t('common:cancelAction')}
        busy={removing.isLoading}
        destructive
        onConfirm={() => void confirmDelete()}
      />
      <ReceiptDialog open={receiptOpen} onOpenChange={setReceiptOpen} title={t('receipt:staffPreview')} printTitle={printTitle} accountName={p.name} />
      <StaffMemberDialog />
    </section>
  );
}
