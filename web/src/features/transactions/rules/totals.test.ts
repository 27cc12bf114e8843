import { describe, expect, it } from 'vitest';
import type { TransactionTotals } from '../../../domain/records';
import { totalsView } from './totals';

const moves = (has = 0, gross = 0, labor = 0) => ({ gross_grams: gross, has_grams: has, labor_has: labor, tx_count: 1 });
const entry = (account_type: string, over: Partial<NonNullable<TransactionTotals['by_account_type']>[number]> = {}) => ({
  account_type, in: moves(), out: moves(), ...over,
});
const PRIORITY: Record<string, number> = { CUSTOMER: 10, WORKSHOP: 20, EXPENSE: 80, BRANCH: 90, HEADQUARTERS: 100, BANK: 50 };
const view = (totals: TransactionTotals, selected: string[] = []) =>
  totalsView(totals, { selectedAccountTypes: selected, priorityOf: (t) => PRIORITY[t] });
const kinds = (v: ReturnType<typeof view>) => [v.main.kind, ...v.others.map((s) => s.kind)];

describe('totals view', () => {
  it('without a breakdown: one trade section from in and out', () => {
    const v = view({ in: moves(10, 12, 1), out: moves(4, 5, 3) });
    expect(kinds(v)).toEqual(['trade']);
    expect(v.main.title).toBe('transaction:totalsTitle');
    const [gold, labor, gross] = v.main.groups;
    expect([gold.rows[0].value, gold.rows[1].value, gold.net.value, gold.net.sign]).toEqual([-10, 4, -6, '\u2212']);
    expect([labor.rows[0].value, labor.rows[1].value, labor.net.value]).toEqual([3, -1, 2]);
    expect([gross.net.value, gross.net.gross]).toEqual([-7, true]);
  });

  const mixed: TransactionTotals = {
    in: moves(), out: moves(),
    by_account_type: [
      entry('BRANCH', { intercompany: { given_has: 1, given_gross: 0, received_has: 0, received_gross: 0, profit_received_has: 0, profit_remitted_has: 0 } }),
      entry('EXPENSE', { fire_expense: { fire_loss_has: 0, fire_recovery_has: 0, expense_loss_has: 2, expense_recovery_has: 0 } }),
      entry('WORKSHOP', { out: moves(5) }),
      entry('CUSTOMER', { in: moves(3) }),
      // every figure within 0.0005: left out
      entry('HEADQUARTERS', { out: moves(0.0004) }),
    ],
  };

  it.each([
    ['no type chosen: trade leads, the others by the priority of their types', [], ['trade', 'workshop', 'expense', 'intercompany']],
    ['only WORKSHOP chosen: the workshop section alone', ['WORKSHOP'], ['workshop']],
    ['the chosen type of the smallest priority leads', ['BRANCH', 'EXPENSE'], ['expense', 'intercompany']],
    ['a chosen category with no figures still leads', ['BANK'], ['trade']],
  ])('%s', (_name, selected, expected) => {
    expect(kinds(view(mixed, selected))).toEqual(expected);
  });

  it('an accountless entry counts as a customer', () => {
    const v = view({ in: moves(), out: moves(), by_account_type: [entry('', { out: moves(2) })] });
    expect(v.main.groups[0].rows[1].value).toBe(2);
  });

  it.each([
    ['only HEADQUARTERS: head office labels', ['HEADQUARTERS'], true, ['transaction:hqGoldReceived', 'transaction:hqGoldGiven']],
    ['BRANCH with HEADQUARTERS: branch labels', ['HEADQUARTERS', 'BRANCH'], false, ['vault:receivedFromBranch', 'vault:givenToBranch']],
  ])('inter-company section, %s', (_name, types, headOffice, labels) => {
    const ic = { given_has: 2, given_gross: 2, received_has: 0, received_gross: 0, profit_received_has: 0, profit_remitted_has: 0 };
    const v = view({ in: moves(), out: moves(), by_account_type: types.map((t) => entry(t, { intercompany: ic })) }, ['HEADQUARTERS']);
    expect(v.main.headOffice).toBe(headOffice);
    expect(v.main.groups[0].rows.map((r) => r.label)).toEqual(labels);
  });

  it.each([
    [0.003, ''],
    [-0.003, ''],
    [0.0041, '+'],
    [-0.0041, '\u2212'],
  ])('a net of %s carries the sign "%s"', (net, sign) => {
    const v = view({ in: moves(), out: moves(net) });
    expect(v.main.groups[0].net.sign).toBe(sign);
  });

  it('workshop fire figures are negated, expense recoveries are not', () => {
    const fe = { fire_loss_has: 1, fire_recovery_has: 0.5, expense_loss_has: 0, expense_recovery_has: 0 };
    const v = view({ in: moves(), out: moves(), by_account_type: [entry('WORKSHOP', { fire_expense: fe }), entry('EXPENSE', { fire_expense: fe })] }, ['WORKSHOP', 'EXPENSE']);
    expect(v.main.groups[1].rows.map((r) => r.value).concat(v.main.groups[1].net.value)).toEqual([-1, -0.5, -1.5]);
    expect(v.others[0]!.groups[0].rows.map((r) => r.value).concat(v.others[0]!.groups[0].net.value)).toEqual([-1, 0.5, -0.5]);
  });
});
