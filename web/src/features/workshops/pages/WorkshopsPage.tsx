import { Factory, Pencil, Plus, Power } from 'lucide-react';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useNavigate } from 'react-router';
import { error_message } from '../../../api/errors';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { PageHeader } from '../../../components/PageHeader';
import type { Workshop } from '../../../domain/records';
import { companyTimeZone } from '../../../domain/timeZone';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { workshopActions } from '../../../store/slices/workshop';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { EmptyDescription, EmptyState, EmptyTitle } from '../../../ui/empty-state';
import { Kbd } from '../../../ui/kbd';
import { Skeleton } from '../../../ui/skeleton';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useShortcut } from '../../shortcuts';
import { useTour } from '../../tours';
import { useDeactivateWorkshopMutation, useGetWeeklyBalancesQuery, useListWorkshopsQuery } from '../api';
import { WorkshopDialog } from '../components/WorkshopDialog';
import { useWorkshopForm } from '../hooks/useWorkshopForm';
import { byTurkishName, cardGrams, currentWeek, exceedsThreshold, firstWorkshop, plain2, shownBalance } from '../rules/workshopRules';
import '../workshops.css';

function WorkshopCard({ workshop, owner, onEdit, onDeactivate }: { workshop: Workshop; owner: boolean; onEdit: () => void; onDeactivate: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { data: balances = [] } = useGetWeeklyBalancesQuery(workshop.id);
  const { data: preferences } = useGetUserPreferencesQuery();
  const b = shownBalance(balances, currentWeek(Date.now(), companyTimeZone(preferences)));
  const over = b !== null && exceedsThreshold(b.fire_loss_pct, workshop.fire_threshold_pct);
  return (
    <article className="bv-ws-card" data-slot="workshop-card" data-over={over || undefined}>
      <button type="button" className="bv-ws-card-open" onClick={() => navigate(`/workshops/${workshop.id}`)}>
        <strong>{workshop.name}</strong>
        <span>{t(`workshops:typeLabel_${workshop.type}`, { defaultValue: workshop.type })}</span>
        {b ? (
          <>
            <span data-slot="week">{`${t('workshops:weekShortLabel')}${b.week_number}/${b.week_year}`}</span>
            <dl>
              <dt>{owner ? t('workshops:cardGiven') : t('workshops:cardRaw')}</dt>
              <dd>{cardGrams(b.given_pure_grams)}</dd>
              <dt>{owner ? t('workshops:cardReceived') : t('workshops:cardDelivered')}</dt>
              <dd>{cardGrams(b.received_pure_grams)}</dd>
              <dt>{t('workshops:remaining')}</dt>
              <dd>{cardGrams(b.remaining_pure_grams)}</dd>
            </dl>
            <span data-slot="rate">{`%${plain2(b.fire_loss_pct)} / %${workshop.fire_threshold_pct ?? ''}`}</span>
            {over && <Badge variant="destructive">{t('workshops:thresholdExceededBadge')}</Badge>}
          </>
        ) : (
          <span>{t('workshops:noWeeklyRecordYet')}</span>
        )}
      </button>
      {owner && (
        <div className="bv-ws-card-actions">
          <Button size="sm" variant="ghost" onClick={onEdit} aria-label={t('workshops:edit')}>
            <Pencil size={14} />
          </Button>
          <Button size="sm" variant="ghost" onClick={onDeactivate} aria-label={t('workshops:deactivate')}>
            <Power size={14} />
          </Button>
        </div>
      )}
    </article>
  );
}

/** /workshops: straight to the first active workshop; the list only when there is none. */
export function WorkshopsPage() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const owner = useAppSelector(selectRole) === 'OWNER';
  const list = useAppSelector((s) => s.workshop.list);
  const active = useListWorkshopsQuery({ include_inactive: false });
  const shown = useListWorkshopsQuery({ include_inactive: list.showInactive }, { skip: !list.showInactive });
  const [deactivate, deactivating] = useDeactivateWorkshopMutation();
  const navigate = useNavigate();
  const form = useWorkshopForm({ announce: false, onCreated: (w) => navigate(`/workshops/${w.id}`, { replace: true }) });
  useShortcut('F2', () => form.openCreate(), { enabled: owner });
  useTour('workshops', { enabled: active.isSuccess && firstWorkshop(active.data ?? []) === null });
  useEffect(() => () => void dispatch(workshopActions.resetList()), [dispatch]);

  if (active.isLoading) {
    return (
      <section data-screen="workshops">
        <Skeleton className="bv-ws-placeholder" />
      </section>
    );
  }
  const first = firstWorkshop(active.data ?? []);
  if (first) return <Navigate to={`/workshops/${first.id}`} replace />;
  const workshops = byTurkishName((list.showInactive ? shown.data : active.data) ?? []);
  const target = list.deactivateTarget as Workshop | null;
  const confirmDeactivate = async () => {
    if (!target) return;
    try {
      await deactivate(target.id).unwrap();
      show_toast('success', t('workshops:deactivated', { name: target.name }));
      dispatch(workshopActions.setDeactivateTarget(null));
    } catch (e) {
      show_error_toast(e, error_message(e, t('workshops:deactivateFailed')));
    }
  };

  return (
    <section data-screen="workshops" className="bv-ws">
      <PageHeader
        icon={<Factory size={20} />}
        title={t('glossary:workshops')}
        subtitle={t('workshops:countLabel', { count: workshops.length })}
        data-tour="workshops.header"
        actions={
          <>
            <Button variant="outline" data-tour="workshops.showInactive" onClick={() => dispatch(workshopActions.setShowInactive(!list.showInactive))}>
              {list.showInactive ? t('workshops:showActive') : t('workshops:showInactive')}
            </Button>
            {owner && (
              <Button data-tour="workshops.add" onClick={form.openCreate}>
                <Plus size={16} />
                {t('workshops:addWorkshop')}
                <Kbd>F2</Kbd>
              </Button>
            )}
          </>
        }
      />
      {workshops.length === 0 ? (
        <EmptyState>
          <EmptyTitle>{t('workshops:empty')}</EmptyTitle>
          <EmptyDescription>
            {t('workshops:emptyHint')}
            {owner && (
              <>
                {` ${t('workshops:shortcutLabel')}`}
                <Kbd>F2</Kbd>
              </>
            )}
          </EmptyDescription>
        </EmptyState>
      ) : (
        <div className="bv-ws-grid" data-tour="workshops.list">
          {workshops.map((w) => (
            <WorkshopCard key={w.id} workshop={w} owner={owner} onEdit={() => form.openEdit(w)} onDeactivate={() => dispatch(workshopActions.setDeactivateTarget(w))} />
          ))}
        </div>
      )}
      <WorkshopDialog {...form} />
      <ConfirmDialog
        open={target !== null}
        onOpenChange={(o) => !o && dispatch(workshopActions.setDeactivateTarget(null))}
        title={t('workshops:deactivateConfirm')}
        description={t('workshops:deactivateWorkshopBody', { name: target?.name ?? '' })}
        confirmLabel={t('workshops:deactivate')}
        busy={deactivating.isLoading}
        destructive
        onConfirm={() => void confirmDeactivate()}
      />
    </section>
  );
}
