// A notification opened for this account leaves a pre-fill behind: the detail turns it into the
// wizard once (by its time of making), then clears it.
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { txTypeLabel } from '../../../domain/labels';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { notificationActions } from '../../../store/slices/notification';
import { type BatchRow, transactionActions } from '../../../store/slices/transaction';
import { show_toast } from '../../../ui/toast';
import { type WorkshopRowsOf, useAccountScreenParts } from '../parts';
import { mirrorRowToWizardRow } from './detailRules';

export function useDetailPrefills(accountId: string, rowsFromWorkshopNotice: WorkshopRowsOf, baseCurrency: string): void {
  const { t, i18n } = useTranslation();
  const dispatch = useAppDispatch();
  const parts = useAccountScreenParts();
  const workshop = useAppSelector((s) => s.notification.notificationPrefill);
  const partner = useAppSelector((s) => s.notification.crossCompanyPrefill);
  const handled = useRef<number | null>(null);
  const labelOf = (code: string) =>
    txTypeLabel(code, { translator: { t: (k, v) => t(k, v), exists: (k) => i18n.exists(k) }, baseCurrency });

  useEffect(() => {
    if (workshop && (workshop.targetAccountId === accountId || workshop.linkedAccountId === accountId) && workshop.triggeredAt !== handled.current) {
      handled.current = workshop.triggeredAt;
      const type = workshop.suggestedTxType ?? workshop.txType;
      if (type) {
        const rows = rowsFromWorkshopNotice(accountId, type, {
          productName: workshop.productName ?? null,
          weightGrams: workshop.weightGrams,
          millesimal: workshop.millesimalFineness ?? null,
          quantity: workshop.quantity ?? null,
          weekNumber: workshop.weekNumber ?? null,
          weekYear: workshop.weekYear ?? null,
          movements: workshop.movements,
        });
        dispatch(
          transactionActions.openWizardWithType({
            accountId,
            txType: type,
            txLabel: labelOf(type),
            initialRows: rows as unknown as BatchRow[],
            fromNotification: true,
            notificationId: workshop.notificationId,
            weekNumber: workshop.weekNumber ?? null,
            weekYear: workshop.weekYear ?? null,
          }),
        );
      }
      dispatch(notificationActions._clearSelectedNotificationPayload());
      return;
    }
    if (partner && partner.targetAccountId === accountId && partner.triggeredAt !== handled.current) {
      handled.current = partner.triggeredAt;
      const entry = parts.mirroredPrefill(partner.payload, accountId, (k, v) => t(k, v));
      if (entry && entry.txType) {
        const rows = entry.rows.map((r) => mirrorRowToWizardRow(parts.newWizardRow(accountId, entry.txType), r));
        const label = labelOf(entry.txType);
        dispatch(
          transactionActions.openWizardWithType({
            accountId,
            txType: entry.txType,
            txLabel: label,
            initialRows: rows as unknown as BatchRow[],
            fromNotification: true,
            notificationId: partner.notificationId,
          }),
        );
        const source = typeof partner.payload.source_company_name === 'string' ? partner.payload.source_company_name.trim() : '';
        show_toast('info', source ? t('transaction:txOpenedFrom', { source, label }) : t('transaction:entryOpened', { label }));
      }
      dispatch(notificationActions._clearSelectedNotificationPayload());
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [workshop, partner, accountId]);
}
