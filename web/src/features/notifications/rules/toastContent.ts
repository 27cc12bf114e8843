/** How a new notification is told as a toast. */
import { formatCurrency } from '../../../domain/numberFormat';
import { secureLink } from '../../../domain/serviceErrors';

export interface ToastSource {
  type: string;
  title?: string | null;
  body?: string | null;
  payload?: Record<string, unknown> | null;
}

export interface ToastContent {
  title: string;
  body: string;
  durationMs: number;
  /** The key of the action's label, when the toast has one. */
  actionKey: string | null;
}

const PAYROLL = 'WEEKLY_PERSONNEL_PAYROLL';
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function toastContent(n: ToastSource, t: (key: string, values?: Record<string, string | number>) => string): ToastContent {
  const payload = n.payload ?? {};
  const payroll = n.type === PAYROLL;
  let title = n.title ?? '';
  let body = n.body ?? '';
  if (payroll) {
    title = t('notifications:weeklyPayroll');
    const count = payload.active_personnel_count;
    const total = payload.total_weekly_salary_try;
    if (isNumber(count) && isNumber(total)) body = t('notifications:payrollBody', { count, total: formatCurrency(total, 'TRY') });
  }
  const link = secureLink(payload.url);
  const navigates = typeof payload.navigate_to === 'string' && payload.navigate_to !== '';
  const actionKey = link ? 'notifications:openLink' : !navigates ? null : payroll ? 'notifications:goToStaff' : 'common:goToDetail';
  return { title, body, durationMs: payroll ? 12_000 : 9_000, actionKey };
}
