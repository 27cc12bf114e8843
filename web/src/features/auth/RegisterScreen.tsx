// Registration of a new company in three steps: the company, the owner's account, a summary.
// Online, a company can be registered with a Google account instead.
import { Check, LockKeyhole } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router';
import { useGoogleRegisterMutation, useRegisterMutation, useSetupMutation } from './api';
import { IS_ONLINE } from '../../edition';
import { useAppDispatch } from '../../store/hooks';
import { sessionStarted } from '../../store/slices/auth';
import { AuthField, AuthInput, AuthPasswordInput, AuthSelect, AuthSubmit } from '../../ui/auth-field';
import { Button } from '../../ui/button';
import { Spinner } from '../../ui/spinner';
import { show_error_toast, show_toast } from '../../ui/toast';
import { AuthDivider, AuthFrame } from './AuthFrame';
import { PasswordStrength } from './PasswordStrength';
import { auth_error_key, error_code, error_status } from './authErrors';
import { GoogleHandOffCancelled, GoogleHandOffError } from './googleIdToken';
import {
  BASE_CURRENCIES,
  EMPTY_REGISTRATION,
  account_step_valid,
  company_name_valid,
  currency_label,
  email_valid,
  owner_name_valid,
  passwords_match,
  sanitize_username,
  setup_request,
  username_valid,
  type RegistrationForm,
} from './registrationRules';
import { GoogleMark } from './SignInScreen';
import { session_of_registration } from './session';
import { useGoogleIdToken } from './useGoogleIdToken';

type Step = 1 | 2 | 3;
type ServerField = 'username' | 'email';

const STEPS = [
  { title: 'auth:stepCompanyTitle', hint: 'auth:stepCompanyHint' },
  { title: 'auth:stepAccountTitle', hint: 'auth:stepAccountHint' },
  { title: 'auth:stepConfirmTitle', hint: 'auth:stepConfirmHint' },
] as const;

const EMAIL_EXAMPLE_KEY = 'auth:emailPlaceholder';

function StepList({ step }: { step: Step }) {
  const { t } = useTranslation();
  return (
    <div className="bv-auth-steps-aside">
      <h2 className="bv-auth-aside-title">{t('auth:registerTitle')}</h2>
      <p className="bv-auth-aside-text">{t('auth:registerSubtitle')}</p>
      <ol className="bv-auth-steps" aria-label={t('auth:setupStepsLabel')}>
        {STEPS.map((s, i) => {
          const n = (i + 1) as Step;
          const state = n < step ? 'complete' : n === step ? 'current' : 'upcoming';
          return (
            <li key={s.title} data-state={state} aria-current={state === 'current' ? 'step' : undefined}>
              <span className="bv-auth-step-mark" aria-hidden>
                {state === 'complete' ? <Check /> : n}
              </span>
              <span>
                <strong>{t(s.title)}</strong>
                <small>{t(s.hint)}</small>
              </span>
            </li>
          );
        })}
      </ol>
    </div>
  );
}

/** Enter in a field moves to the next one instead of submitting. */
const enter_moves_to = (next: RefObject<HTMLInputElement | null>) => (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  next.current?.focus();
};

export function RegisterScreen() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const [register, registerState] = useRegisterMutation();
  const [setup, setupState] = useSetupMutation();
  const [googleRegister, googleRegisterState] = useGoogleRegisterMutation();
  const google = useGoogleIdToken();
  const [step, setStep] = useState<Step>(1);
  const [form, setForm] = useState<RegistrationForm>(EMPTY_REGISTRATION);
  const [shown, setShown] = useState(false);
  const [serverError, setServerError] = useState<{ field: ServerField; message: string } | null>(null);
  const [focusTarget, setFocusTarget] = useState<ServerField | null>(null);

  const companyRef = useRef<HTMLInputElement>(null);
  const ownerRef = useRef<HTMLInputElement>(null);
  const usernameRef = useRef<HTMLInputElement>(null);
  const emailRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);
  const repeatRef = useRef<HTMLInputElement>(null);
  const completeRef = useRef<HTMLButtonElement>(null);

  const submitting = registerState.isLoading || setupState.isLoading;
  const googleBusy = google.pending || googleRegisterState.isLoading;

  // The first field of a new step takes the focus, or the field a failure pointed at.
  useEffect(() => {
    if (focusTarget === 'username') return usernameRef.current?.focus();
    if (focusTarget === 'email') return emailRef.current?.focus();
    if (step === 1) companyRef.current?.focus();
    else if (step === 2) ownerRef.current?.focus();
    else completeRef.current?.focus();
  }, [step, focusTarget]);

  const set = <K extends keyof RegistrationForm>(key: K, value: RegistrationForm[K]) => {
    setForm((f) => ({ ...f, [key]: value }));
    if (serverError && serverError.field === key) setServerError(null);
  };
  const go_to = (next: Step) => {
    setFocusTarget(null);
    setStep(next);
  };

  const companyValid = company_name_valid(form.companyName);
  const accountValid = account_step_valid(form);

  const submit_company = (event?: FormEvent) => {
    event?.preventDefault();
    if (companyValid) go_to(2);
  };
  const submit_account = (event?: FormEvent) => {
    event?.preventDefault();
    if (accountValid) go_to(3);
  };

  const complete = async (event?: FormEvent) => {
    event?.preventDefault();
    if (submitting) return;
    try {
      const request = setup_request(form);
      const answer = await (IS_ONLINE ? register(request) : setup(request)).unwrap();
      dispatch(sessionStarted(session_of_registration(answer, form.ownerName)));
      show_toast('success', t('auth:setupComplete'));
    } catch (failure) {
      const message = t(auth_error_key(failure, IS_ONLINE, 'errors:setupFailed'));
      const code = error_code(failure);
      const field: ServerField | null =
        code === 'USERNAME_TAKEN' || code === 'INVALID_USERNAME' ? 'username' : code === 'EMAIL_TAKEN' ? 'email' : null;
      if (!field) return void show_error_toast(message);
      setServerError({ field, message });
      setStep(2);
      setFocusTarget(field);
    }
  };

  const register_with_google = async () => {
    const companyName = form.companyName.trim();
    if ([...companyName].length < 2) return void show_error_toast(t('auth:googleRegisterNeedsCompany'));
    try {
      const idToken = await google.request();
      const answer = await googleRegister({ id_token: idToken, company_name: companyName }).unwrap();
      dispatch(sessionStarted(session_of_registration(answer, companyName)));
      show_toast('success', t('auth:companyCreatedWithGoogle'));
    } catch (failure) {
      if (failure instanceof GoogleHandOffCancelled) return;
      if (failure instanceof GoogleHandOffError) return void show_error_toast(failure.message);
      if (error_status(failure) === 409) {
        show_toast('info', t('auth:googleAlreadyRegistered'));
        return navigate('/login');
      }
      show_error_toast(t(auth_error_key(failure, IS_ONLINE, 'auth:googleRegisterFailed')));
    }
  };

  const warning = (typed: string, valid: boolean, key: string, values?: Record<string, unknown>) =>
    typed !== '' && !valid ? t(key, values) : undefined;
  const fieldError = (field: ServerField) => (serverError?.field === field ? serverError.message : undefined);
  const repeatDiffers = form.confirmPassword !== '' && !passwords_match(form);

  const current = STEPS[step - 1]!;
  return (
    <AuthFrame
      screen="setup"
      eyebrow={t('auth:stepProgress', { current: step, total: 3 })}
      title={t(current.title)}
      description={step === 3 ? t('auth:checkDetails') : undefined}
      aside={<StepList step={step} />}
      footer={
        <p>
          {t('auth:alreadyHaveAccount')} <Link to="/login">{t('auth:signInAction')}</Link>
        </p>
      }
    >
      {step === 1 && (
        <form className="bv-auth-form" data-step="company" onSubmit={submit_company} noValidate>
          <AuthField label={t('auth:companyNameLabel')}>
            <AuthInput
              ref={companyRef}
              name="companyName"
              autoComplete="organization"
              value={form.companyName}
              placeholder={t('auth:companyNamePlaceholder')}
              onChange={(e) => set('companyName', e.target.value)}
            />
          </AuthField>
          <AuthField label={t('auth:baseCurrencyLabel')} message={t('auth:baseCurrencyHint')}>
            <AuthSelect name="baseCurrency" value={form.baseCurrency} onChange={(e) => set('baseCurrency', e.target.value)}>
              {BASE_CURRENCIES.map((code) => (
                <option key={code} value={code}>
                  {currency_label(code)}
                </option>
              ))}
            </AuthSelect>
          </AuthField>
          <AuthSubmit disabled={!companyValid}>{t('auth:continueToAccountInfo')}</AuthSubmit>
          {IS_ONLINE && (
            <>
              <AuthDivider />
              <Button
                type="button"
                variant="outline"
                className="bv-auth-google"
                data-slot="google-register"
                disabled={!companyValid || googleBusy}
                aria-busy={googleBusy || undefined}
                onClick={() => void register_with_google()}
              >
                {googleBusy ? <Spinner /> : <GoogleMark />}
                {t('auth:googleRegisterAction')}
              </Button>
            </>
          )}
        </form>
      )}

      {step === 2 && (
        <form className="bv-auth-form" data-step="account" onSubmit={submit_account} noValidate>
          <AuthField
            label={t('auth:ownerNameLabel')}
            tone="warning"
            message={warning(form.ownerName, owner_name_valid(form.ownerName), 'auth:minTwoChars')}
          >
            <AuthInput
              ref={ownerRef}
              name="ownerName"
              autoComplete="name"
              value={form.ownerName}
              placeholder={t('auth:ownerNamePlaceholder')}
              onChange={(e) => set('ownerName', e.target.value)}
              onKeyDown={enter_moves_to(usernameRef)}
            />
          </AuthField>
          <AuthField
            label={t('auth:identifierLabelOffline')}
            tone={fieldError('username') ? 'error' : 'warning'}
            message={fieldError('username') ?? warning(form.username, username_valid(form.username), 'auth:minThreeAlnum')}
          >
            <AuthInput
              ref={usernameRef}
              name="username"
              autoComplete="username"
              autoCapitalize="none"
              spellCheck={false}
              value={form.username}
              maxLength={32}
              placeholder={t('auth:identifierPlaceholderOffline')}
              onChange={(e) => set('username', sanitize_username(e.target.value))}
              onKeyDown={enter_moves_to(emailRef)}
            />
          </AuthField>
          <AuthField
            label={t('auth:emailLabel')}
            tone={fieldError('email') ? 'error' : 'warning'}
            message={
              fieldError('email') ??
              warning(form.email, email_valid(form.email), 'subcompanies:invalidEmail', { example: t(EMAIL_EXAMPLE_KEY) })
            }
          >
            <AuthInput
              ref={emailRef}
              name="email"
              type="email"
              autoComplete="email"
              value={form.email}
              placeholder={t('auth:emailPlaceholder')}
              onChange={(e) => set('email', e.target.value)}
              onKeyDown={enter_moves_to(passwordRef)}
            />
          </AuthField>
          <AuthField label={t('auth:passwordSetLabel')}>
            <AuthPasswordInput
              ref={passwordRef}
              name="password"
              autoComplete="new-password"
              value={form.password}
              shown={shown}
              onShownChange={setShown}
              onChange={(e) => set('password', e.target.value)}
              onKeyDown={enter_moves_to(repeatRef)}
            />
          </AuthField>
          <AuthField
            label={t('auth:passwordRepeatLabel')}
            tone="error"
            message={repeatDiffers ? t('settings:passwordsDoNotMatch') : undefined}
          >
            <AuthPasswordInput
              ref={repeatRef}
              name="confirmPassword"
              autoComplete="new-password"
              value={form.confirmPassword}
              shown={shown}
              onShownChange={setShown}
              onChange={(e) => set('confirmPassword', e.target.value)}
            />
          </AuthField>
          <PasswordStrength password={form.password} />
          <div className="bv-auth-actions">
            <Button type="button" variant="outline" onClick={() => go_to(1)}>
              {t('common:back')}
            </Button>
            <AuthSubmit disabled={!accountValid}>{t('auth:next')}</AuthSubmit>
          </div>
        </form>
      )}

      {step === 3 && (
        <form className="bv-auth-form" data-step="summary" onSubmit={complete} noValidate>
          <dl className="bv-auth-summary" data-slot="setup-summary">
            <div className="bv-auth-summary-company">
              <dt className="bv-sr-only">{t('auth:companyNameLabel')}</dt>
              <dd>{form.companyName}</dd>
            </div>
            <div>
              <dt>{t('auth:summaryOwner')}</dt>
              <dd>{form.ownerName}</dd>
            </div>
            <div>
              <dt>{t('auth:summaryLoginIdentity')}</dt>
              <dd>@{form.username}</dd>
            </div>
            <div>
              <dt>{t('auth:emailLabel')}</dt>
              <dd>{form.email}</dd>
            </div>
            <div>
              <dt>{t('auth:baseCurrencyLabel')}</dt>
              <dd>
                {currency_label(form.baseCurrency)} <LockKeyhole aria-hidden className="bv-auth-lock-mark" />
              </dd>
            </div>
          </dl>
          <p className="bv-auth-hint">{t('auth:baseCurrencyHint')}</p>
          <AuthSubmit ref={completeRef} busy={submitting}>
            {t('auth:completeSetup')}
          </AuthSubmit>
          <button type="button" className="bv-auth-link bv-auth-link-button" onClick={() => go_to(2)}>
            {t('auth:summaryEditHint')}
          </button>
        </form>
      )}
    </AuthFrame>
  );
}
