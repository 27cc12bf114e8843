import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { notificationActions } from '../../../store/slices/notification';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../../../ui/alert-dialog';
import { activationNoticeText } from '../rules/activationNotice';

/** Explains why an opened notification led nowhere: no linked account, or a branch gone. */
export function ActivationNoticeDialog() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const notice = useAppSelector((s) => s.notification.activationNotice);
  const text = notice ? activationNoticeText(notice, t) : null;
  return (
    <AlertDialog open={text !== null} onOpenChange={(open) => !open && dispatch(notificationActions._closeActivationNotice())}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{text?.title}</AlertDialogTitle>
          <AlertDialogDescription>{text?.body}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogAction>{t('common:gotIt')}</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
