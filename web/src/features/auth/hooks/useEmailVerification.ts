// The verification veil's state: whether it shows, and its two buttons.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { show_toast } from '../../../ui/toast';
import { useGetMeQuery, useResendVerifyMutation } from '../api';

export function useEmailVerification() {
  const { t } = useTranslation();
  const me = useGetMeQuery();
  const [resendVerify, resend] = useResendVerifyMutation();
  const [sent, setSent] = useState(false);
  const [checking, setChecking] = useState(false);
  const email = typeof me.data?.email === 'string' ? me.data.email : '';

  const check = async () => {
    setChecking(true);
    const again = await me.refetch();
    setChecking(false);
    if (again.data?.email_verified === true) show_toast('success', t('accounts:emailVerified'));
    else show_toast('error', t('accounts:emailNotVerifiedYet'));
  };
  const sendAgain = async () => {
    try {
      await resendVerify({ email }).unwrap();
      setSent(true);
      show_toast('success', t('accounts:verificationResent'));
    } catch {
      show_toast('error', t('accounts:emailSendFailed'));
    }
  };

  return {
    /** Only an answer that says so hides the application. */
    unverified: me.data?.email_verified === false,
    email,
    sent,
    sending: resend.isLoading,
    sendAgain,
    checking,
    check,
  };
}
