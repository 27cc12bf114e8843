// Online, a signed-in user whose address is not confirmed sees nothing else until it is.
import { MailCheck } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useGetMeQuery, useResendVerifyMutation } from './api';
import { IS_ONLINE } from '../../edition';
import { Button } from '../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../ui/dialog';
import { Spinner } from '../../ui/spinner';
import { show_toast } from '../../ui/toast';
import './auth.css';

// The check button's text has no key in the translation tables; it is shown as written.
const CHECK_LABEL = 'Doğruladım, Kontrol Et';

function Veil() {
  const { t } = useTranslation();
  const me = useGetMeQuery();
  const [resendVerify, resend] = useResendVerifyMutation();
  const [sent, setSent] = useState(false);
  const [checking, setChecking] = useState(false);
  if (me.data?.email_verified !== false) return null;
  const email = typeof me.data.email === 'string' ? me.data.email : '';

  const check = async () => {
    setChecking(true);
    const again = await me.refetch();
    setChecking(false);
    if (again.data?.email_verified === true) show_toast('success', t('accounts:emailVerified'));
    else show_toast('error', t('accounts:emailNotVerifiedYet'));
  };
  const send_again = async () => {
    try {
      await resendVerify({ email }).unwrap();
      setSent(true);
      show_toast('success', t('accounts:verificationResent'));
    } catch {
      show_toast('error', t('accounts:emailSendFailed'));
    }
  };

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
          <DialogDescription>{t('accounts:verifyEmailBody', { email, action: t('accounts:iVerified') })}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={sent || resend.isLoading} onClick={() => void send_again()}>
            {resend.isLoading && <Spinner />}
            {sent ? t('auth:emailSent') : t('auth:resendLink')}
          </Button>
          <Button type="button" autoFocus disabled={checking} onClick={() => void check()}>
            {checking && <Spinner />}
            {CHECK_LABEL}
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
