import { describe, expect, it } from 'vitest';
import type { Lookups } from '../../../domain/records';
import { copyPreselection, gridTypeOptions, mayTakeCopy, pickerOptions, typeGroup } from './typeOptions';

const types = ['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED', 'CASH_GIVEN', 'TRY_TO_FOREX', 'EXPENSE_ENTRY', 'SPOT_BUY', 'SPOT_SELL'];
const lookups: Lookups = {
  transaction_types: [...types.map((code) => ({ code, category: 'X', is_active: true })), { code: 'FOREX_GIVEN', category: 'X', is_active: false }],
  account_types: [{ code: 'CUSTOMER' }, { code: 'EXPENSE' }, { code: 'BARE' }, { code: 'CASHIER' }],
  account_type_tx_map: [
    { account_type_code: 'CUSTOMER', transaction_type_code: 'GOLD_GIVEN', priority: 2 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'GOLD_RECEIVED', priority: 1 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'CASH_RECEIVED', priority: 3 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'TRY_TO_FOREX', priority: 4 },
    { account_type_code: 'CUSTOMER', transaction_type_code: 'FOREX_GIVEN', priority: 5 },
    { account_type_code: 'EXPENSE', transaction_type_code: 'EXPENSE_ENTRY', priority: 1 },
    { account_type_code: 'CASHIER', transaction_type_code: 'GOLD_RECEIVED', priority: 1 },
    { account_type_code: 'CASHIER', transaction_type_code: 'CASH_GIVEN', priority: 2 },
  ],
  type_groups: [
    { category: 'GOLD', codes: ['GOLD_RECEIVED', 'GOLD_GIVEN'] },
    { category: 'CASH', codes: ['CASH_RECEIVED', 'CASH_GIVEN'] },
  ],
};

describe('type options', () => {
  it.each<[string, string | null, string[]]>([
    ['an account type with entries: its active types by priority, no retired', 'CUSTOMER', ['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED']],
    ['no account: every type entered by hand', null, ['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED', 'CASH_GIVEN', 'SPOT_BUY', 'SPOT_SELL']],
    ['an account type without entries counts as none', 'BARE', ['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED', 'CASH_GIVEN', 'SPOT_BUY', 'SPOT_SELL']],
  ])('picker: %s', (_what, accountType, expected) => {
    expect(pickerOptions(lookups, accountType)).toEqual(expected);
  });

  it.each<[string, string | null, string, string[]]>([
    ['narrowed to the opening type group', 'CUSTOMER', 'GOLD_GIVEN', ['GOLD_RECEIVED', 'GOLD_GIVEN']],
    ['a type in no group keeps all the account allows', 'CUSTOMER', 'SPOT_BUY', ['GOLD_RECEIVED', 'GOLD_GIVEN', 'CASH_RECEIVED']],
    ['the vault has none', null, 'GOLD_GIVEN', []],
  ])('grid: %s', (_what, accountType, opened, expected) => {
    expect(gridTypeOptions(lookups, accountType, opened)).toEqual(expected);
  });

  it('puts a type in no group into a group of its own', () => {
    expect(typeGroup(lookups, 'SPOT_BUY')).toEqual(['SPOT_BUY']);
  });
});

describe('copy preselection', () => {
  it.each<[string, string, string, string | null]>([
    ['the mirror when the target may use it', 'CUSTOMER', 'GOLD_RECEIVED', 'GOLD_GIVEN'],
    ['else the first allowed of the group', 'CASHIER', 'GOLD_RECEIVED', 'GOLD_RECEIVED'],
    ['the mirror of the second member is the first', 'CASHIER', 'CASH_RECEIVED', 'CASH_GIVEN'],
    ['nothing when the group is not allowed', 'EXPENSE', 'GOLD_GIVEN', null],
  ])('%s', (_what, accountType, source, expected) => {
    expect(copyPreselection(lookups, accountType, source)).toBe(expected);
  });

  it.each<[string, string, boolean]>([
    ['CUSTOMER', 'CASH_GIVEN', true],
    ['EXPENSE', 'GOLD_GIVEN', false],
  ])('%s may take a copy of %s: %s', (accountType, source, expected) => {
    expect(mayTakeCopy(lookups, accountType, source)).toBe(expected);
  });
});
