import { describe, expect, it } from 'vitest';
import {
  EMPTY_REGISTRATION,
  account_step_valid,
  account_warnings,
  company_name_valid,
  currency_label,
  email_valid,
  google_company_name,
  owner_name_valid,
  repeat_differs,
  sanitize_username,
  server_field_of,
  setup_request,
  step_state,
  username_valid,
} from './registrationRules';

describe('registration fields', () => {
  it.each([
    [company_name_valid, ' A ', false],
    [company_name_valid, 'Ak', true],
    [owner_name_valid, ' Ş ', false],
    [owner_name_valid, 'Şu', true],
    [username_valid, 'ab', false],
    [username_valid, 'abc', true],
    [username_valid, 'a'.repeat(33), false],
    [email_valid, ' ali@firma.com ', true],
    [email_valid, 'a@b.c.d', true],
    [email_valid, 'ali@firma', false],
    [email_valid, 'ali veli@firma.com', false],
    [email_valid, 'ali@@firma.com', false],
  ])('%o(%j) is %j', (rule, value, valid) => {
    expect((rule as (v: string) => boolean)(value)).toBe(valid);
  });

  it('keeps only the letters and digits of a typed username, at most 32', () => {
    expect(sanitize_username('ali.veli_99')).toBe('aliveli99');
    expect(sanitize_username('çağrı-12')).toBe('ar12');
    expect(sanitize_username('x'.repeat(40))).toBe('x'.repeat(32));
  });

  it('shows the lira with its sign and other currencies as their code', () => {
    expect(currency_label('TRY')).toBe('TRY (₺)');
    expect(currency_label('AZN')).toBe('AZN');
  });

  it('needs every account field valid and the passwords alike for the next step', () => {
    const form = {
      ...EMPTY_REGISTRATION,
      ownerName: 'Ayşe Yılmaz',
      username: 'ayse',
      email: 'ayse@example.com',
      password: 'Kuyumcu!9',
      confirmPassword: 'Kuyumcu!9',
    };
    expect(account_step_valid(form)).toBe(true);
    expect(account_step_valid({ ...form, confirmPassword: 'Kuyumcu!8' })).toBe(false);
    expect(account_step_valid({ ...form, password: 'kuyumcu!9', confirmPassword: 'kuyumcu!9' })).toBe(false);
    expect(account_step_valid({ ...form, ownerName: 'A' })).toBe(false);
  });

  it.each([
    ['nothing typed yet', {}, {}],
    ['every field wrong', { ownerName: 'A', username: 'ab', email: 'ali@firma' }, { ownerName: 'auth:minTwoChars', username: 'auth:minThreeAlnum', email: 'subcompanies:invalidEmail' }],
    ['every field right', { ownerName: 'Ayşe', username: 'ayse', email: 'ayse@example.com' }, {}],
  ])('warns under the account fields: %s', (_name, typed, warnings) => {
    const shown = Object.fromEntries(Object.entries(account_warnings({ ...EMPTY_REGISTRATION, ...typed })).filter(([, key]) => key));
    expect(shown).toEqual(warnings);
  });

  it.each([
    ['', '', false],
    ['Kuyumcu!9', '', false],
    ['Kuyumcu!9', 'Kuyumcu!', true],
    ['Kuyumcu!9', 'Kuyumcu!9', false],
  ])('password %j repeated as %j is shown as different: %j', (password, confirmPassword, differs) => {
    expect(repeat_differs({ password, confirmPassword })).toBe(differs);
  });

  it('marks the steps before the current one complete and those after it upcoming', () => {
    expect([1, 2, 3].map((n) => step_state(n, 2))).toEqual(['complete', 'current', 'upcoming']);
  });

  it('sends the names as typed, the username lower-cased and the address trimmed and lower-cased', () => {
    expect(
      setup_request({
        companyName: ' Altın Ltd. ',
        ownerName: ' Ayşe ',
        username: 'AyseY',
        email: ' Ayse@Example.COM ',
        password: 'Kuyumcu!9 ',
        confirmPassword: 'Kuyumcu!9 ',
        baseCurrency: 'USD',
      }),
    ).toEqual({
      company_name: ' Altın Ltd. ',
      owner_name: ' Ayşe ',
      username: 'aysey',
      email: 'ayse@example.com',
      password: 'Kuyumcu!9 ',
      base_currency: 'USD',
    });
  });
});

describe('what the registration does with the service', () => {
  it.each([
    ['USERNAME_TAKEN', 'username'],
    ['INVALID_USERNAME', 'username'],
    ['EMAIL_TAKEN', 'email'],
    ['UNSUPPORTED_BASE_CURRENCY', null],
    [null, null],
  ])('shows the refusal %j under %j', (code, field) => {
    expect(server_field_of(code)).toBe(field);
  });

  it.each([
    [' Altın Ltd. ', 'Altın Ltd.'],
    [' Şu ', 'Şu'],
    [' Ş ', null],
    ['   ', null],
  ])('registers %j with Google as %j', (typed, sent) => {
    expect(google_company_name(typed)).toBe(sent);
  });
});
