// Online, a signed-in user whose address is not confirmed sees nothing else until it is.
import { MailCheck } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { IS_ONLINE } from '../../../edition';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { Spinner } from '../../../ui/spinner';
import { useEmailVerification } from '../hooks/useEmailVerification';
import '../auth.css';

function Veil() {
  const { t } = useTranslation();
  const v = useEmailVerification();
  if (!v.unverified) return null;
  return (
    <Dialog open>
      <DialogContent
        className="bv-verify-veil"
        showCloseButton={false}
        onEscapeKeyDown={(e) => e.preventDefault()}
        onInteractOutside={(e) => e.preventDefault()}
      >
        <div data-slot="email-verification-veil" className="bv-verify-veil-body">
          <DialogHeader>
            <MailCheck aria-hidden className="bv-verify-veil-mark" />
            <DialogTitle>{t('auth:verifyYourEmail')}</DialogTitle>
            <DialogDescription>{t('accounts:verifyEmailBody', { email: v.email, action: t('accounts:iVerified') })}</DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={v.sent || v.sending} onClick={() => void v.sendAgain()}>
              {v.sending && <Spinner />}
              {v.sent ? t('auth:emailSent') : t('auth:resendLink')}
            </Button>
            <Button type="button" autoFocus disabled={v.checking} onClick={() => void v.check()}>
              {v.checking && <Spinner />}
              {t('auth:iVerifiedCheck')}
            </Button>
          </DialogFooter>
        </div>
      </DialogContent>
    </Dialog>
  );
}

export function EmailVerificationVeil() {
  return IS_ONLINE ? <Veil /> : null;
}
