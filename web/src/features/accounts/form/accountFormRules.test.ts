import { describe, expect, it } from 'vitest';
import type { Account } from '../../../domain/records';
import {
  EMPTY_PRIOR,
  accountBody,
  formProblem,
  formatPhone,
  initialValues,
  matchParts,
  nameAfterPick,
  offersRealName,
  phoneForService,
  priorFromRecord,
  priorPeriodBody,
  readPriorFigure,
  saveErrorKey,
  sendsPriorPeriod,
  withType,
  type AccountFormValues,
} from './accountFormRules';

const customer: Account = {
  id: 'a1',
  name: 'Ayşe Kuyumcu',
  type: 'CUSTOMER',
  code: 'C001',
  phone: '+905321234567',
  address: 'Kapalıçarşı 12',
  region_code: 'IST',
  notes: null,
  linked_partner_company_id: null,
  linked_company_id: null,
  notifications_muted: false,
  risk_exempt: false,
  risk_term_days: 45,
  is_archived: false,
  is_system: false,
};

const values = (change: Partial<AccountFormValues> = {}): AccountFormValues => ({ ...initialValues(null), name: 'X', phone: '532 123 45 67', ...change });

describe('the notification switch follows the type until touched, and only while creating', () => {
  it.each([
    // from type, to type, creating, touched, muted before, muted after
    ['CUSTOMER', 'WORKSHOP', true, false, false, true],
    ['WORKSHOP', 'CUSTOMER', true, false, true, false],
    ['WORKSHOP', 'PARTNER', true, false, true, true],
    ['WORKSHOP', 'CUSTOMER', true, true, true, true],
    ['CUSTOMER', 'WORKSHOP', false, false, false, false],
  ] as const)('%s → %s creating=%s touched=%s', (from, to, creating, touched, before, after) => {
    const v = withType(values({ type: from, notificationsMuted: before }), to, creating, touched);
    expect([v.type, v.notificationsMuted]).toEqual([to, after]);
  });

  it('a new account starts as an unmuted customer', () => {
    const v = initialValues(null);
    expect([v.type, v.notificationsMuted, v.linkedPartnerCompanyId, v.riskTerm]).toEqual(['CUSTOMER', false, null, '']);
  });
});

describe('the body the form sends', () => {
  it('trims texts and leaves out empty ones, so that an update clears them', () => {
    const body = accountBody(values({ name: '  Ali  ', address: '   ', code: ' K7 ', notes: '', regionCode: ' ANK ' }), true, true);
    expect(body).toEqual({
      name: 'Ali',
      type: 'CUSTOMER',
      notifications_muted: false,
      phone: '+905321234567',
      code: 'K7',
      region_code: 'ANK',
      linked_partner_company_id: null,
    });
  });

  it('sends the link only online, and the risk fields only for an existing customer', () => {
    const edit = initialValues(customer);
    expect(accountBody(edit, false, false)).not.toHaveProperty('linked_partner_company_id');
    expect(accountBody({ ...edit, riskTerm: '' }, false, true)).toMatchObject({ risk_exempt: false, risk_term_days: 0, linked_partner_company_id: null });
    expect(accountBody({ ...edit, riskTerm: '90', riskExempt: true }, false, true)).toMatchObject({ risk_exempt: true, risk_term_days: 90 });
    expect(accountBody({ ...edit, type: 'PARTNER' }, false, true)).not.toHaveProperty('risk_term_days');
    expect(accountBody(values({ riskTerm: '90' }), true, true)).not.toHaveProperty('risk_term_days');
  });

  it('loads an account into the fields it came from', () => {
    const v = initialValues(customer);
    expect([v.phone, v.riskTerm, v.regionCode, v.notes]).toEqual(['532 123 45 67', '45', 'IST', '']);
    expect(accountBody(v, false, true)).toMatchObject({ phone: customer.phone, address: customer.address, code: 'C001' });
  });
});

describe('the phone field takes Turkish numbers only', () => {
  it.each([
    ['5321234567', '532 123 45 67', '+905321234567'],
    ['0532 123 45 67', '532 123 45 67', '+905321234567'],
    ['+90 532 123 4567', '532 123 45 67', '+905321234567'],
    ['abc532def', '532', '+90532'],
    ['53212345678901234567', '532 123 45 67', '+905321234567'],
    ['', '', undefined],
  ])('%j shows %j and is stored as %j', (typed, shown, stored) => {
    expect(formatPhone(typed)).toBe(shown);
    expect(formatPhone(typed).length).toBeLessThanOrEqual(13);
    expect(phoneForService(typed)).toBe(stored);
  });
});

describe('the risk term is checked before anything is sent', () => {
  it.each([
    ['', null],
    ['0', null],
    ['365', null],
    [' 30 ', null],
    ['366', 'accounts:riskTermInvalid'],
    ['-1', 'accounts:riskTermInvalid'],
    ['12.5', 'accounts:riskTermInvalid'],
    ['1e2', 'accounts:riskTermInvalid'],
  ])('%j → %s', (term, problem) => {
    expect(formProblem({ ...initialValues(customer), riskTerm: term }, false)?.key ?? null).toBe(problem);
  });

  it('is not checked where the risk section is not shown', () => {
    expect(formProblem(values({ riskTerm: '366' }), true)).toBeNull();
  });
});

describe('the prior period', () => {
  it.each([
    ['1,5', 1.5],
    ['1.250,75', 1250.75],
    ['2.5', 2.5],
    ['x', 0],
    ['', 0],
    ['  7 ', 7],
  ])('reads %j as %d', (text, n) => expect(readPriorFigure(text)).toBe(n));

  it('rounds the count and sends null for no date', () => {
    const body = priorPeriodBody({ ...EMPTY_PRIOR, txCount: '12,6', laborGrams: 'x', note: '  devir  ' });
    expect(body).toEqual({
      as_of_date: null,
      prev_labor_has_grams: 0,
      prev_labor_tl: 0,
      prev_trade_volume_has_grams: 0,
      prev_trade_volume_tl: 0,
      prev_tx_count: 13,
      note: 'devir',
    });
  });

  it.each([
    // type, creating, prior, sent
    ['CUSTOMER', false, EMPTY_PRIOR, true],
    ['CUSTOMER', true, EMPTY_PRIOR, false],
    ['CUSTOMER', true, { ...EMPTY_PRIOR, laborGrams: '0,00' }, false],
    ['CUSTOMER', true, { ...EMPTY_PRIOR, volumeCash: '10' }, true],
    ['CUSTOMER', true, { ...EMPTY_PRIOR, asOfDate: '2024-12-31' }, true],
    ['PARTNER', true, { ...EMPTY_PRIOR, note: ' not ' }, true],
    ['CUSTOMER', true, { ...EMPTY_PRIOR, note: '   ' }, false],
    ['WORKSHOP', false, { ...EMPTY_PRIOR, txCount: '5' }, false],
    ['EXPENSE', true, { ...EMPTY_PRIOR, txCount: '5' }, false],
  ] as const)('%s creating=%s %j is sent: %s', (type, creating, prior, sent) => {
    expect(sendsPriorPeriod(type, creating, prior)).toBe(sent);
  });

  it('refuses figures the service could not keep before the account is saved', () => {
    expect(formProblem(values({ prior: { ...EMPTY_PRIOR, laborGrams: '1e400' } }), true)?.key).toBe('accounts:priorFigureInvalid');
    expect(formProblem(values({ prior: { ...EMPTY_PRIOR, volumeCash: '1000000000000' } }), true)?.key).toBe('accounts:priorFigureInvalid');
    expect(formProblem(values({ prior: { ...EMPTY_PRIOR, volumeCash: '999999999999' } }), true)).toBeNull();
    expect(formProblem(values({ type: 'WORKSHOP', prior: { ...EMPTY_PRIOR, laborGrams: '1e400' } }), true)).toBeNull();
  });

  it('loads a stored record with zeros left empty and the date cut to the day', () => {
    const prior = priorFromRecord({
      as_of_date: '2024-12-31T00:00:00.000Z',
      prev_labor_has_grams: '12.5',
      prev_labor_tl: 0,
      prev_trade_volume_has_grams: null,
      prev_trade_volume_tl: '1000',
      prev_tx_count: 4,
      note: null,
    });
    expect(prior).toEqual({ asOfDate: '2024-12-31', laborGrams: '12,5', laborCash: '', volumeGrams: '', volumeCash: '1000', txCount: '4', note: '' });
    expect(priorFromRecord(null)).toEqual(EMPTY_PRIOR);
  });
});

describe('the company link', () => {
  it.each([
    ['', 'Altın Evi', true, 'Altın Evi'],
    ['   ', 'Altın Evi', true, 'Altın Evi'],
    ['Benim Adım', 'Altın Evi', true, 'Benim Adım'],
    ['', 'Altın Evi', false, ''],
  ])('name %j after picking %j (creating=%s) is %j', (current, company, creating, after) => {
    expect(nameAfterPick(current, company, creating)).toBe(after);
  });

  it.each([
    ['Altın Evi', ' altın evi ', false],
    ['İZMİR Kuyum', 'izmir kuyum', false],
    ['Altın Evi', 'Altın Evi Ltd', true],
    ['', 'Altın Evi', false],
    [null, 'Altın Evi', false],
  ])('public name %j against %j offers the real name: %s', (publicName, name, offered) => {
    expect(offersRealName(publicName, name)).toBe(offered);
  });

  it('marks the typed part of a name, whatever its case', () => {
    expect(matchParts('Kuyumcu İsmail', 'ismail')).toEqual(['Kuyumcu ', 'İsmail', '']);
    expect(matchParts('Altın Evi', 'zz')).toBeNull();
  });

  it.each([
    ['PARTNER_NOT_FOUND', 'accounts:linkTargetNotFound'],
    ['PARTNER_NOT_DISCOVERABLE', 'accounts:companyNotDiscoverable'],
    ['PARTNER_ALREADY_LINKED', 'accounts:companyAlreadyLinked'],
    ['PARTNER_SELF_LINK', 'accounts:cannotLinkSelf'],
    ['VALIDATION_ERROR', null],
    [null, null],
  ])('a refusal coded %s reads %s', (code, key) => expect(saveErrorKey(code)).toBe(key));
});
