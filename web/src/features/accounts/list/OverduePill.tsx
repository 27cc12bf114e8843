import { useTranslation } from 'react-i18next';
import { cn } from '../../../ui/utils';
import type { OverdueStatus } from './listRules';

/** "Ödeme gecikti · 25g" or "Tahsilat vakti · 25g", coloured by kind and tier. */
export function OverduePill({ status, blink = false, ringed = false, title }: { status: OverdueStatus; blink?: boolean; ringed?: boolean; title?: string }) {
  const { t } = useTranslation();
  return (
    <span
      data-slot="overdue-pill"
      data-kind={status.kind}
      data-tier={status.tier}
      title={title}
      className={cn('bv-acc-overdue', `bv-acc-overdue-${status.kind}`, `bv-acc-tier-${status.tier}`, blink && 'bv-acc-blink', ringed && 'bv-acc-ringed')}
    >
      {status.kind === 'payable' ? t('common:paymentLate') : t('accounts:timeToCollect')}
      {' · '}
      {status.days}
      {t('accounts:daysShort')}
    </span>
  );
}
