import { Archive, ArchiveRestore, Pencil, Search, Users, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { PageHeader } from '../../../components/PageHeader';
import type { Personnel } from '../../../domain/records';
import { formatNumber, formatTry } from '../../../domain/numberFormat';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { personnelActions } from '../../../store/slices/personnel';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { DropdownMenu, DropdownMenuContent, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuTrigger } from '../../../ui/dropdown-menu';
import { EmptyDescription, EmptyState, EmptyTitle } from '../../../ui/empty-state';
import { TextInput } from '../../../ui/input';
import { Kbd } from '../../../ui/kbd';
import { Skeleton } from '../../../ui/skeleton';
import { SHORTCUTS, useShortcut } from '../../shortcuts';
import { useTour } from '../../tours';
import { useDeactivatePersonnelMutation, useGetPersonnelSummaryQuery, useListPersonnelQuery, useReactivatePersonnelMutation } from '../api';
import { PayrollDialog } from '../components/PayrollDialog';
import { RoleBadge } from '../components/RoleBadge';
import { StaffMemberDialog } from '../components/StaffMemberDialog';
import { useGramPrice, useRequestToasts } from '../hooks';
import { fineEquivalent, figureOrZero, membersOfView, type ListView } from '../rules/staffRules';
import '../personnel.css';

const SEARCH_DELAY_MS = 300;

function useDebounced(text: string): string {
  const [value, setValue] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setValue(text), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return value;
}

function Summary() {
  const { t } = useTranslation();
  const { data } = useGetPersonnelSummaryQuery();
  const gram = useGramPrice();
  const total = figureOrZero(data?.total_weekly_salary_try ?? 0);
  const fine = fineEquivalent(total, gram);
  return (
    <section className="bv-staff-summary" data-tour="personnel.summary" aria-label={t('onboarding:personnelSummaryTitle')}>
      <h2>{t('onboarding:personnelSummaryTitle')}</h2>
      <div data-slot="summary-count">
        <small>{t('personnel:active')}</small>
        <strong>{data?.active_personnel_count ?? 0}</strong>
      </div>
      <div data-slot="summary-total">
        <small>{t('personnel:weeklyTotal')}</small>
        <strong>{formatTry(total, 2)}</strong>
      </div>
      <div data-slot="summary-fine">
        <small>{t('personnel:fineGoldValue')}</small>
        <strong>{fine !== null ? t('personnel:memberFine', { grams: formatNumber(fine, 2) }) : t('personnel:none')}</strong>
        {gram !== null ? <small>{t('personnel:summaryRate', { rate: formatNumber(gram, 2) })}</small> : null}
      </div>
    </section>
  );
}

function MemberCard({ member, owner, onArchive }: { member: Personnel; owner: boolean; onArchive: (m: Personnel) => void }) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const wage = figureOrZero(member.weekly_salary_try);
  const open = () => navigate(`/personnel/${member.id}`);
  return (
    <article
      className="bv-staff-card"
      data-slot="staff-card"
      data-archived={!member.is_active || undefined}
      role="link"
      tabIndex={0}
      onClick={open}
      onKeyDown={(e) => e.key === 'Enter' && e.target === e.currentTarget && open()}
    >
      <header>
        <strong>{member.name}</strong>
        <RoleBadge role={member.role} />
        {!member.is_active ? <Badge variant="outline">{t('common:inactive')}</Badge> : null}
      </header>
      <p>{member.phone || t('personnel:noPhone')}</p>
      <p>
        <small>{t('personnel:weeklyWage')}</small> <span>{wage > 0 ? formatTry(wage, 2) : t('personnel:none')}</span>
      </p>
      {owner ? (
        <footer onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
          <Button size="sm" variant="ghost" aria-label={t('personnel:edit')} onClick={() => dispatch(personnelActions.openEdit(member.id))}>
            <Pencil size={14} />
          </Button>
          <Button size="sm" variant="ghost" onClick={() => onArchive(member)}>
            {member.is_active ? <Archive size={14} /> : <ArchiveRestore size={14} />}
            {t(member.is_active ? 'personnel:archive' : 'personnel:unarchive')}
          </Button>
        </footer>
      ) : null}
    </article>
  );
}

/** The staff list with its summary, search, views, archive and the weekly payroll. */
export function PersonnelListPage() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const role = useAppSelector(selectRole);
  const listView = useAppSelector((s) => s.personnel.listView) as ListView;
  const target = useAppSelector((s) => s.personnel.deactivateTarget) as Personnel | null;
  const [search, setSearch] = useState('');
  const debounced = useDebounced(search);
  const { data, isLoading, isSuccess } = useListPersonnelQuery({ active_only: listView !== 'archived', search: debounced });
  const [deactivate, deactivating] = useDeactivatePersonnelMutation();
  const [reactivate, reactivating] = useReactivatePersonnelMutation();
  const toasts = useRequestToasts();
  const owner = role === 'OWNER';
  const members = membersOfView(data ?? [], listView);
  useTour('personnel', { enabled: isSuccess });
  useShortcut(SHORTCUTS['personnel.new'].combination, () => dispatch(personnelActions.openCreate()), { scope: 'page', allowInInputs: true });

  const confirm = async () => {
    if (!target) return;
    const result = target.is_active ? await deactivate(target.id) : await reactivate(target.id);
    if ('error' in result) {
      toasts.failure(result.error);
      return;
    }
    toasts.success(t(target.is_active ? 'personnel:deactivated' : 'personnel:reactivated'));
    dispatch(personnelActions.setDeactivateTarget(null));
  };

  const [emptyHead, emptyTail] = t('personnel:emptyHint', { action: '\u0000' }).split('\u0000');

  return (
    <section data-screen="personnel" className="bv-staff">
      <PageHeader
        icon={<Users size={20} />}
        title={t('personnel:management')}
        subtitle={t('personnel:listIntro')}
        actions={
          <>
            <Button data-tour="personnel.add" onClick={() => dispatch(personnelActions.openCreate())}>
              {t('personnel:add')} <Kbd>{SHORTCUTS['personnel.new'].display}</Kbd>
            </Button>
            <Button variant="outline" data-tour="personnel.payroll" onClick={() => dispatch(personnelActions.openPayrollModal())}>
              {t('onboarding:personnelPayrollTitle')}
            </Button>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="outline">{t('personnel:listOptions')}</Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent>
                <DropdownMenuRadioGroup value={listView} onValueChange={(v) => dispatch(personnelActions.setListView(v))}>
                  <DropdownMenuRadioItem value="active">{t('personnel:active')}</DropdownMenuRadioItem>
                  <DropdownMenuRadioItem value="archived">{t('common:archived')}</DropdownMenuRadioItem>
                </DropdownMenuRadioGroup>
              </DropdownMenuContent>
            </DropdownMenu>
          </>
        }
      />
      <Summary />
      <div className="bv-staff-search" data-tour="personnel.search">
        <Search size={16} aria-hidden />
        <TextInput type="search" aria-label={t('personnel:search')} placeholder={t('personnel:searchPlaceholder')} value={search} onChange={(e) => setSearch(e.target.value)} />
        {search ? (
          <Button size="sm" variant="ghost" aria-label={t('personnel:clearSearch')} onClick={() => setSearch('')}>
            <X size={14} />
          </Button>
        ) : null}
      </div>
      <div className="bv-staff-grid" data-tour="personnel.list">
        {isLoading ? (
          [0, 1, 2].map((i) => <Skeleton key={i} className="bv-staff-card" />)
        ) : members.length === 0 ? (
          <EmptyState data-slot="staff-empty">
            <EmptyTitle>{t(listView === 'archived' ? 'personnel:emptyArchived' : 'personnel:empty')}</EmptyTitle>
            <EmptyDescription>
              {listView === 'archived' ? (
                t('personnel:emptyArchivedHint')
              ) : (
                <>
                  {emptyHead}
                  <Kbd>{SHORTCUTS['personnel.new'].display}</Kbd>
                  {emptyTail}
                </>
              )}
            </EmptyDescription>
          </EmptyState>
        ) : (
          members.map((m) => <MemberCard key={m.id} member={m} owner={owner} onArchive={(x) => dispatch(personnelActions.setDeactivateTarget(x))} />)
        )}
      </div>
      <ConfirmDialog
        open={target !== null}
        onOpenChange={(open) => !open && dispatch(personnelActions.setDeactivateTarget(null))}
        title={t(target?.is_active === false ? 'personnel:willBeReactivated' : 'personnel:deactivateConfirm')}
        description={t(target?.is_active === false ? 'personnel:willBeReactivatedBody' : 'personnel:willBeArchivedBody', { name: target?.name ?? '' })}
        confirmLabel={t(target?.is_active === false ? 'personnel:unarchive' : 'personnel:archive')}
        cancelLabel={t('common:cancelAction')}
        busy={deactivating.isLoading || reactivating.isLoading}
        destructive={target?.is_active !== false}
        onConfirm={() => void confirm()}
      />
      <StaffMemberDialog />
      <PayrollDialog />
    </section>
  );
}
