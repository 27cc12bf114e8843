import { CalendarDays, CalendarRange } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { Notification } from '../../../domain/records';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { notificationActions } from '../../../store/slices/notification';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { SummaryCard, summaryKindOf } from '../../reports';

/** A summary notification as its summary card, with the way to the reports' summary. */
export function ReportDialog() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const shown = useAppSelector((s) => s.notification.reportNotification) as Notification | null;
  const close = () => dispatch(notificationActions._closeReportNotification());
  const kind = summaryKindOf(shown?.payload);
  const Icon = kind === 'weekly' ? CalendarRange : CalendarDays;
  return (
    <Dialog open={shown !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent className="bv-report-dialog" data-dialog="report">
        <DialogHeader>
          <DialogTitle>
            <Icon size={18} aria-hidden /> {shown?.title || t('notifications:report')}
          </DialogTitle>
          {shown?.body && <DialogDescription>{shown.body}</DialogDescription>}
        </DialogHeader>
        {kind && <SummaryCard summary={shown?.payload} kind={kind} onNavigate={close} />}
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            {t('common:close')}
          </Button>
          <Button
            onClick={() => {
              close();
              void navigate('/reports', { state: { tab: 'ozet' } });
            }}
          >
            {t('reports:detailedFollowUp')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
