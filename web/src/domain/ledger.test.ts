import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  assetsAndLiabilities,
  balanceSheetOf,
  closeSection,
  defaultMonth,
  flowByMonth,
  flowByType,
  flowTotals,
  incomeExpenseOf,
  type SheetLine,
  statementOf,
  sumOfLines,
  tradeSummaryOf,
} from './ledger';

const goldRecord = (gold: Record<string, unknown>) => ({
  gold: { physical_pure_grams: 0, receivables_grams: 0, liabilities_grams: 0, net_pure_grams: 0, ...gold },
  cash: {},
});

/**
 * Figures no service sends (its amounts stop at 15 digits) and the infinities; not sums that
 * overflow a double, which no record of grams or money can reach.
 */
const unrealistic = fc.oneof(fc.double({ min: -1e15, max: 1e15 }), fc.constant(Infinity), fc.constant(-Infinity));

describe('closing a section', () => {
  it.each([
    ['within 0.005 of the net: no adjustment', 10.004, null],
    ['0.01 above the lines: a positive adjustment', 10.01, { sign: 1, amount: 0.01 }],
    ['0.01 below the lines: a negative adjustment', 9.99, { sign: -1, amount: 0.01 }],
  ])('%s', (_what, net, adjustment) => {
    const s = closeSection(
      [
        { key: 'vault', sign: 1, value: 12 },
        { key: 'accountPayable', sign: -1, value: 2 },
      ],
      net,
    );
    const adj = s.lines.find((l) => l.key === 'adjustment');
    if (adjustment === null) expect(adj).toBeUndefined();
    else {
      expect(adj?.sign).toBe(adjustment.sign);
      expect(adj?.amount).toBeCloseTo(adjustment.amount, 9);
    }
  });
});

describe('balanceSheetOf', () => {
  it.each([
    ['without branches, 0.004 lines are dropped', false, 0.004, []],
    ['with branches, 0.004 lines stay', true, 0.004, ['branchGiven', 'branchReceived']],
    ['with branches, missing figures stay as 0', true, undefined, ['branchGiven', 'branchReceived']],
    ['without branches, a significant line stays', false, 0.006, ['branchGiven', 'branchReceived']],
  ])('%s', (_what, branches, value, keys) => {
    const sheet = balanceSheetOf(goldRecord({ branch_given_grams: value, branch_received_grams: value }), branches);
    expect(sheet.gold.lines.map((l) => l.key).filter((k) => k.startsWith('branch'))).toEqual(keys);
  });

  it.each([
    [0.004, false],
    [0.006, true],
  ])('a labour receivable of %s has a line: %s', (value, shown) => {
    const sheet = balanceSheetOf(goldRecord({ labor_received_grams: value, net_pure_grams: value }), false);
    expect(sheet.gold.lines.some((l) => l.key === 'laborReceivable')).toBe(shown);
  });

  it.each([
    ['receivables 100, liabilities 100.004: no account line', 100, 100.004, []],
    ['net receivable', 150, 100, [{ key: 'accountNetReceivable', sign: 1, amount: 50 }]],
    ['net payable', 100, 130.5, [{ key: 'accountNetPayable', sign: -1, amount: 30.5 }]],
  ])('cash: %s', (_what, receivables, liabilities, lines) => {
    const net = 20 + receivables - liabilities;
    const sheet = balanceSheetOf({ gold: {}, cash: { balance_tl: 20, receivables_tl: receivables, liabilities_tl: liabilities, net_tl: net } }, false);
    expect(sheet.cash.lines.slice(1).filter((l) => l.key !== 'adjustment')).toEqual(lines);
    expect(Math.abs(sumOfLines(sheet.cash) - net)).toBeLessThanOrEqual(0.005);
  });

  it('keeps the currencies with a figure, sorted, and the notes of the gold', () => {
    const sheet = balanceSheetOf(
      {
        gold: { physical_pure_grams: 5, net_pure_grams: 5, workshop_gold_grams: 2, opening_balance_grams: 1 },
        cash: {
          balance_by_forex: { USD: 0, GBP: 0 },
          receivables_by_forex: { EUR: 5 },
          net_by_forex: { EUR: 5, USD: 0.003 },
        },
      },
      false,
    );
    expect(sheet.currencies.map((c) => c.currency)).toEqual(['EUR']);
    expect(sheet.gold.notes).toEqual({ workshop: 2, opening: 1, branchProfit: 0 });
  });

  it('never throws on missing or NaN fields and still adds up', () => {
    const junk = fc.oneof(fc.constant(undefined), fc.constant(null), fc.constant(NaN), fc.constant('abc'), unrealistic, fc.string());
    fc.assert(
      fc.property(fc.dictionary(fc.constantFrom('physical_pure_grams', 'receivables_grams', 'liabilities_grams', 'net_pure_grams', 'labor_given_grams'), junk), (gold) => {
        const sheet = balanceSheetOf({ gold, cash: 'nonsense' }, true);
        // Past 1e12 a double has no milligrams left to close the lines with.
        const representable = Object.values(gold).every((v) => typeof v !== 'number' || !(Math.abs(v) >= 1e12));
        for (const s of [sheet.gold, sheet.cash]) {
          expect(Number.isFinite(sumOfLines(s))).toBe(true);
          if (representable && Number.isFinite(s.net)) expect(Math.abs(sumOfLines(s) - s.net)).toBeLessThanOrEqual(0.005 + 1e-6);
        }
      }),
    );
    expect(() => balanceSheetOf(undefined, false)).not.toThrow();
  });
});

describe('closed lines add up to the net', () => {
  const amount = fc.double({ min: -1e6, max: 1e6, noNaN: true });
  it('for any gold record, with or without branches', () => {
    fc.assert(
      fc.property(fc.tuple(amount, amount, amount, amount, amount, amount, amount, amount), fc.boolean(), (v, branches) => {
        const [physical, recv, given, labourIn, pay, received, labourOut, net] = v;
        const sheet = balanceSheetOf(
          goldRecord({
            physical_pure_grams: physical,
            receivables_grams: recv,
            branch_given_grams: given,
            labor_received_grams: labourIn,
            liabilities_grams: pay,
            branch_received_grams: received,
            labor_given_grams: labourOut,
            net_pure_grams: net,
          }),
          branches,
        );
        expect(Math.abs(sumOfLines(sheet.gold) - net)).toBeLessThanOrEqual(0.005 + 1e-6);
        expect(sheet.gold.lines.every((l) => l.amount >= 0)).toBe(true);
      }),
    );
  });
});

describe('assetsAndLiabilities', () => {
  const line = (key: SheetLine['key'], sign: 1 | -1, amount: number): SheetLine => ({ key, sign, amount });

  it('draws small parts at 0.02 and shares the rest in proportion', () => {
    const bars = assetsAndLiabilities([line('vault', 1, 97), line('accountReceivable', 1, 2), line('branchGiven', 1, 1)]);
    const shares = bars.assets.parts.map((p) => p.displayShare);
    expect(shares[2]).toBeCloseTo(0.02, 9);
    expect(shares[0]).toBeCloseTo(0.98 * (0.97 / 0.99), 9);
    expect(shares[1]).toBeCloseTo(0.98 * (0.02 / 0.99), 9);
    expect(shares.reduce((a, b) => a + b, 0)).toBeCloseTo(1, 9);
  });

  it.each([
    ['assets larger: the gap sits with the liabilities', 100, 60, 'liabilities', 0.4],
    ['liabilities larger: the gap sits with the assets', 30, 60, 'assets', 0.5],
    ['both zero', 0, 0, 'liabilities', 0],
  ])('%s', (_what, assets, liabilities, side, share) => {
    const bars = assetsAndLiabilities([line('vault', 1, assets), line('accountPayable', -1, liabilities)]);
    expect(bars.gap.side).toBe(side);
    expect(bars.gap.share).toBeCloseTo(share, 9);
  });

  it('gives every part an equal share when none reaches 0.02', () => {
    // No such set exists for parts of one total unless there are more than 50 of them.
    const many = Array.from({ length: 60 }, () => line('vault', 1, 1));
    expect(assetsAndLiabilities(many).assets.parts.every((p) => Math.abs(p.displayShare - 1 / 60) < 1e-12)).toBe(true);
  });
});

describe('flows', () => {
  it('reads the totals of the unit', () => {
    const r = { total_gold_in: 5, total_gold_out: 2, net_gold: 3, total_cash_in: 7, total_cash_out: 9, net_cash: -2, net_labor: 0.4 };
    expect(flowTotals(r, 'gold')).toEqual({ in: 5, out: 2, net: 3, labor: 0.4 });
    expect(flowTotals(r, 'cash')).toEqual({ in: 7, out: 9, net: -2, labor: null });
    expect(flowTotals({}, 'gold').labor).toBeNull();
  });

  it('sorts types by |net|, drops the still ones, shares of the largest', () => {
    const rows = flowByType(
      {
        entries: [
          { transaction_type: 'A', gold_in: 1, gold_out: 0, gold_net: 1 },
          { transaction_type: 'B', gold_in: 0.004, gold_out: 0.001, gold_net: 0.003 },
          { transaction_type: 'C', gold_in: 0, gold_out: 4, gold_net: -4 },
        ],
      },
      'gold',
    );
    expect(rows.map((r) => [r.type, r.share])).toEqual([
      ['C', 1],
      ['A', 0.25],
    ]);
  });

  const months = [
    { month: 2, gold_in: 10, gold_out: 5, gold_net: 5, labor_in: 1 },
    { month: 6, gold_in: 2, gold_out: 20, gold_net: -18, labor_in: 0.5, labor_out: 2 },
  ];

  // States of January to March, and the month chosen first.
  it.each([
    ['a past year', months, 2025, { year: 2026, month: 3, day: 10 }, ['past', 'past', 'past'], 6],
    ['the current year', months, 2026, { year: 2026, month: 3, day: 10 }, ['past', 'past', 'current'], 2],
    ['January without movements yet', [], 2026, { year: 2026, month: 1, day: 4 }, ['current', 'future', 'future'], 1],
  ])('month states and the default month in %s', (_what, data, year, today, states, chosen) => {
    const flow = flowByMonth(data, 'gold', year, today);
    expect(flow).toHaveLength(12);
    expect(flow.slice(0, 3).map((m) => m.state)).toEqual(states);
    expect(defaultMonth(flow)).toBe(chosen);
  });

  it('a past year without movements defaults to December', () => {
    expect(defaultMonth(flowByMonth([], 'gold', 2024, { year: 2026, month: 3, day: 1 }))).toBe(12);
  });

  it('ranges, shares and labour of the months', () => {
    const flow = flowByMonth(months, 'gold', 2026, { year: 2026, month: 2, day: 14 });
    expect([flow[1]?.fromDate, flow[1]?.toDate]).toEqual(['2026-02-01', '2026-02-14']);
    expect([flow[0]?.fromDate, flow[0]?.toDate]).toEqual(['2026-01-01', '2026-01-31']);
    expect(flow[5]?.outShare).toBe(1);
    expect(flow[1]?.inShare).toBe(0.5);
    expect(flow[5]?.laborNet).toBe(-1.5);
    expect(flow[5]?.laborOutShare).toBe(1);
    expect(flowByMonth(months, 'cash', 2026, { year: 2026, month: 2, day: 14 })[1]?.laborIn).toBe(0);
  });
});

describe('statementOf', () => {
  const entry = (id: string, running_gold: number, extra: Record<string, unknown> = {}) => ({
    id,
    running_gold,
    running_cash: 0,
    gold_in: 0,
    gold_out: 0,
    labor_in: 0,
    labor_out: 0,
    ...extra,
  });

  it('takes the movement from delta_gold, else from the running balances', () => {
    // Newest first, as the service sends them.
    const s = statementOf({ opening_gold: -2, entries: [entry('b', -7.5, { delta_gold: -3.5 }), entry('a', -4)] });
    expect(s.rows.map((r) => r.id)).toEqual(['a', 'b']);
    expect(s.rows[0]?.gold).toEqual({ debit: 2, credit: 0, balance: 4 });
    expect(s.rows[1]?.gold).toEqual({ debit: 3.5, credit: 0, balance: 7.5 });
    expect(s.opening.gold).toBe(2);
    expect(s.closing.gold).toBe(7.5);
    expect(s.showCash).toBe(false);
  });

  it.each([
    ['a movement of −0.003 is settled', -0.003, { debit: 0, credit: 0 }],
    ['a credit is the movement itself', 4, { debit: 0, credit: 4 }],
    ['a debit is the negated movement', -4, { debit: 4, credit: 0 }],
  ])('%s', (_what, delta, cell) => {
    const s = statementOf({ entries: [entry('a', delta, { delta_gold: delta })] });
    expect(s.rows[0]?.gold).toMatchObject(cell);
  });

  it('keeps 0 as 0 and shows cash only when it moved', () => {
    const s = statementOf({ entries: [entry('a', 0)] });
    expect(Object.is(s.rows[0]?.gold.balance, -0)).toBe(false);
    expect(Object.is(s.opening.gold, -0)).toBe(false);
    expect(statementOf({ opening_cash: 10, entries: [] }).showCash).toBe(true);
  });

  it('−opening + Σ debit − Σ credit = −closing', () => {
    const move = fc.double({ min: -1e5, max: 1e5, noNaN: true });
    fc.assert(
      fc.property(move, fc.array(fc.tuple(move, fc.boolean()), { maxLength: 30 }), (opening, moves) => {
        let running = opening;
        const entries = moves.map(([m, withDelta], i) => {
          running += m;
          return entry(String(i), running, withDelta ? { delta_gold: m } : {});
        });
        const s = statementOf({ opening_gold: opening, entries: entries.reverse() });
        // Settled movements are left out of the columns, so the identity holds within them.
        const slack = 0.005 * moves.length + 1e-6 * (1 + Math.abs(opening) + moves.reduce((a, [m]) => a + Math.abs(m), 0));
        expect(Math.abs(s.opening.gold + s.totals.goldDebit - s.totals.goldCredit - s.closing.gold)).toBeLessThanOrEqual(slack);
      }),
    );
  });

  it('never throws on missing or NaN fields', () => {
    const junk = fc.oneof(fc.constant(undefined), fc.constant(NaN), fc.constant(null), fc.string(), unrealistic);
    fc.assert(
      fc.property(fc.array(fc.record({ running_gold: junk, delta_gold: junk, running_cash: junk, gold_in: junk }), { maxLength: 5 }), junk, (entries, opening) => {
        const s = statementOf({ entries, opening_gold: opening });
        expect(Number.isFinite(s.totals.goldDebit - s.totals.goldCredit)).toBe(true);
      }),
    );
  });
});

describe('incomeExpenseOf', () => {
  it('shows income negated, counts recoveries as income, orders by unit', () => {
    const view = incomeExpenseOf([
      { account_code: '7020', account_name: 'Gider', account_type: 'EXPENSE', unit: 'TRY', balance: 40 },
      { account_code: '6010', account_name: 'İşçilik', account_type: 'INCOME', unit: 'GOLD_HAS', balance: -250 },
      { account_code: '7010', account_name: 'Fire', account_type: 'INCOME', unit: 'GOLD_HAS', balance: -3 },
      { account_code: '7020', account_name: 'Gider', account_type: 'EXPENSE', unit: 'SAR', balance: 5 },
    ]);
    expect(view.rows.map((r) => r.unit)).toEqual(['GOLD_HAS', 'GOLD_HAS', 'TRY', 'SAR']);
    expect(view.income.map((r) => r.shown)).toEqual([250]);
    expect(view.recovery.map((r) => r.accountCode)).toEqual(['7010']);
    expect(view.expense.map((r) => r.shown)).toEqual([40, 5]);
    expect(view.rollUps[0]).toEqual({ unit: 'GOLD_HAS', income: 253, expense: 0, net: 253 });
    expect(view.incomeSubtotals.map((u) => u.unit)).toEqual(['GOLD_HAS']);
  });

  it('an expense-only unit has an expense subtotal and no income subtotal', () => {
    const view = incomeExpenseOf([{ account_code: '7020', account_type: 'EXPENSE', unit: 'USD', balance: 12 }]);
    expect(view.incomeSubtotals).toEqual([]);
    expect(view.expenseSubtotals).toEqual([{ unit: 'USD', income: 0, expense: 12, net: -12 }]);
  });
});

describe('tradeSummaryOf', () => {
  it.each([
    ['HEADQUARTERS', true, 'transferred', 4],
    ['BRANCH', true, 'received', 4],
    ['CUSTOMER', false, 'received', -9],
  ] as const)('%s', (type, isFlow, seenAs, headline) => {
    const s = tradeSummaryOf(type, { profit: 10, loss: 3, total_in: 1 }, 4, -9);
    expect(s.headline).toEqual({ value: headline, isFlow });
    expect(s.profit).toMatchObject({ value: 7, seenAs });
    expect(s.net).toEqual({ net: 0, received: 1, given: 0 });
  });
});
