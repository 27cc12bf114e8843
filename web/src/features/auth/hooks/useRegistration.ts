// The registration's state: the three steps, the form, the failures the service points at a
// field, and both ways to register.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { IS_ONLINE } from '../../../edition';
import { useAppDispatch } from '../../../store/hooks';
import { sessionStarted } from '../../../store/slices/auth';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useGoogleRegisterMutation, useRegisterMutation, useSetupMutation } from '../api';
import { auth_error_key, error_code, error_status } from '../rules/authErrors';
import {
  EMPTY_REGISTRATION,
  account_step_valid,
  company_name_valid,
  google_company_name,
  server_field_of,
  setup_request,
  type RegistrationForm,
  type RegistrationStep,
  type ServerField,
} from '../rules/registrationRules';
import { session_of_registration } from '../rules/session';
import { GoogleHandOffCancelled, GoogleHandOffError } from './googleIdToken';
import { useGoogleIdToken } from './useGoogleIdToken';

export function useRegistration() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const [register, registerState] = useRegisterMutation();
  const [setup, setupState] = useSetupMutation();
  const [googleRegister, googleRegisterState] = useGoogleRegisterMutation();
  const google = useGoogleIdToken();
  const [step, setStep] = useState<RegistrationStep>(1);
  const [form, setForm] = useState<RegistrationForm>(EMPTY_REGISTRATION);
  // One show/hide state for both password fields.
  const [shown, setShown] = useState(false);
  const [serverError, setServerError] = useState<{ field: ServerField; message: string } | null>(null);
  const [focusTarget, setFocusTarget] = useState<ServerField | null>(null);

  const refs = {
    companyName: useRef<HTMLInputElement>(null),
    ownerName: useRef<HTMLInputElement>(null),
    username: useRef<HTMLInputElement>(null),
    email: useRef<HTMLInputElement>(null),
    password: useRef<HTMLInputElement>(null),
    confirmPassword: useRef<HTMLInputElement>(null),
    complete: useRef<HTMLButtonElement>(null),
  };
  const { companyName, ownerName, username, email, complete: completeRef } = refs;

  // The first field of a new step takes the focus, or the field a failure pointed at.
  useEffect(() => {
    if (focusTarget === 'username') return username.current?.focus();
    if (focusTarget === 'email') return email.current?.focus();
    if (step === 1) companyName.current?.focus();
    else if (step === 2) ownerName.current?.focus();
    else completeRef.current?.focus();
  }, [step, focusTarget, companyName, ownerName, username, email, completeRef]);

  const set = <K extends keyof RegistrationForm>(key: K, value: RegistrationForm[K]) => {
    setForm((f) => ({ ...f, [key]: value }));
    if (serverError && serverError.field === key) setServerError(null);
  };
  const go_to = (next: RegistrationStep) => {
    setFocusTarget(null);
    setStep(next);
  };
  /** Each step's form moves on when what it holds is valid. */
  const submit_step = (valid: boolean, next: RegistrationStep) => (event?: FormEvent) => {
    event?.preventDefault();
    if (valid) go_to(next);
  };

  const submitting = registerState.isLoading || setupState.isLoading;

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
      const field = server_field_of(error_code(failure));
      if (!field) return void show_error_toast(message);
      setServerError({ field, message });
      setStep(2);
      setFocusTarget(field);
    }
  };

  const registerWithGoogle = async () => {
    const companyName = google_company_name(form.companyName);
    if (companyName === null) return void show_error_toast(t('auth:googleRegisterNeedsCompany'));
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

  const companyValid = company_name_valid(form.companyName);
  const accountValid = account_step_valid(form);

  return {
    step,
    form,
    set,
    shown,
    setShown,
    refs,
    go_to,
    companyValid,
    accountValid,
    submitCompany: submit_step(companyValid, 2),
    submitAccount: submit_step(accountValid, 3),
    complete,
    submitting,
    registerWithGoogle,
    googleBusy: google.pending || googleRegisterState.isLoading,
    /** The service's message under the field its last answer pointed at. */
    fieldErrors: (serverError ? { [serverError.field]: serverError.message } : {}) as Partial<Record<ServerField, string>>,
  };
}

export type Registration = ReturnType<typeof useRegistration>;
