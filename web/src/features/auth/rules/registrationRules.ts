// The registration form: its fields, what makes each valid, and the request it becomes.
import type { SetupRequest } from '../api';
import { password_rules } from './passwordRules';

export type RegistrationStep = 1 | 2 | 3;

/** The steps in order: the form's title and the step list's hint. */
export const REGISTRATION_STEPS = [
  { title: 'auth:stepCompanyTitle', hint: 'auth:stepCompanyHint' },
  { title: 'auth:stepAccountTitle', hint: 'auth:stepAccountHint' },
  { title: 'auth:stepConfirmTitle', hint: 'auth:stepConfirmHint' },
] as const;

export interface RegistrationForm {
  companyName: string;
  ownerName: string;
  username: string;
  email: string;
  password: string;
  confirmPassword: string;
  baseCurrency: string;
}

export const EMPTY_REGISTRATION: RegistrationForm = {
  companyName: '',
  ownerName: '',
  username: '',
  email: '',
  password: '',
  confirmPassword: '',
  baseCurrency: 'TRY',
};

export const BASE_CURRENCIES = ['TRY', 'USD', 'EUR', 'GBP', 'CHF', 'AUD', 'CAD', 'JPY', 'SAR', 'KWD', 'DKK', 'SEK', 'NOK', 'AZN'] as const;

export const currency_label = (code: string): string => (code === 'TRY' ? 'TRY (₺)' : code);

const length_of = (text: string) => [...text].length;

export const USERNAME_MAX = 32;

export const company_name_valid = (value: string) => length_of(value.trim()) > 1;
export const owner_name_valid = (value: string) => length_of(value.trim()) >= 2;
/** What the username field keeps of what was typed: ASCII letters and digits, at most 32. */
export const sanitize_username = (value: string) => value.replace(/[^A-Za-z0-9]/g, '').slice(0, USERNAME_MAX);
export const username_valid = (value: string) => /^[A-Za-z0-9]{3,32}$/.test(value);
export const email_valid = (value: string) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(value.trim());
export const passwords_match = (form: Pick<RegistrationForm, 'password' | 'confirmPassword'>) => form.password === form.confirmPassword;

export function account_step_valid(form: RegistrationForm): boolean {
  return (
    owner_name_valid(form.ownerName) &&
    username_valid(form.username) &&
    email_valid(form.email) &&
    password_rules(form.password).valid &&
    passwords_match(form)
  );
}

/** The key of the warning under each account field: once something was typed and it is not valid. */
export function account_warnings(form: RegistrationForm): Partial<Record<'ownerName' | 'username' | 'email', string>> {
  const warn = (typed: string, valid: boolean, key: string) => (typed !== '' && !valid ? key : undefined);
  return {
    ownerName: warn(form.ownerName, owner_name_valid(form.ownerName), 'auth:minTwoChars'),
    username: warn(form.username, username_valid(form.username), 'auth:minThreeAlnum'),
    email: warn(form.email, email_valid(form.email), 'subcompanies:invalidEmail'),
  };
}

/** The repeated password is shown as different only once something was typed there. */
export const repeat_differs = (form: Pick<RegistrationForm, 'password' | 'confirmPassword'>) =>
  form.confirmPassword !== '' && !passwords_match(form);

/** Where a step stands in the step list while `current` is shown. */
export const step_state = (step: number, current: number) => (step < current ? 'complete' : step === current ? 'current' : 'upcoming');

/** The body of `register` or `setup`. */
export function setup_request(form: RegistrationForm): SetupRequest {
  return {
    company_name: form.companyName,
    owner_name: form.ownerName,
    username: form.username.toLowerCase(),
    email: form.email.trim().toLowerCase(),
    password: form.password,
    base_currency: form.baseCurrency,
  };
}

/** The fields a refused registration can point at. */
export type ServerField = 'username' | 'email';

/** The field under which the service's refusal is shown; null for a toast. */
export function server_field_of(code: string | null | undefined): ServerField | null {
  if (code === 'USERNAME_TAKEN' || code === 'INVALID_USERNAME') return 'username';
  if (code === 'EMAIL_TAKEN') return 'email';
  return null;
}

/** The company name a Google registration sends: trimmed, at least two characters; else null. */
export function google_company_name(typed: string): string | null {
  const name = typed.trim();
  return length_of(name) >= 2 ? name : null;
}
