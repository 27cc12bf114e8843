import { describe, expect, it } from 'vitest';
import {
  type AdvanceEntry,
  balanceDirection,
  clampPage,
  fineEquivalent,
  payrollLines,
  payrollRate,
  payrollStaff,
  memberBody,
  membersOfView,
  entryBody,
  internationalPhone,
  localPhone,
  rateOnOpening,
  raiseForWage,
  readFigure,
  receiptDateLabel,
  runningBalances,
  type StaffMember,
  wageAfterRaise,
} from './staffRules';

const entry = (id: string, type: AdvanceEntry['type'], amount: number | string, date = '2025-03-01'): AdvanceEntry => ({ id, type, amount, date });
const member = (name: string, wage: number | string, is_active = true): StaffMember => ({ id: name, name, role: 'STAFF', weekly_salary_try: wage, is_active });

describe('running balance of the advance table', () => {
  it('counts back from the net and lists the oldest first', () => {
    const rows = runningBalances([entry('d', 'DEDUCTION', 30), entry('a', 'ADVANCE', 100)], 70);
    expect(rows.map((r) => [r.entry.id, r.balanceAfter])).toEqual([
      ['a', 100],
      ['d', 70],
    ]);
  });

  it('keeps an opening balance that no entry explains, and reads amounts sent as text', () => {
    const rows = runningBalances([entry('x', 'ADVANCE', '20.5'), entry('y', 'DEDUCTION', '10')], 15.5);
    expect(rows.map((r) => r.balanceAfter)).toEqual([-5, 15.5]);
    expect(runningBalances([], 0)).toEqual([]);
  });
});

describe('balance direction', () => {
  it.each([
    [0.004, 'settled'],
    [-0.004, 'settled'],
    [0, 'settled'],
    [0.006, 'open'],
    [-0.006, 'over'],
    [70, 'open'],
  ] as const)('%s is %s', (net, direction) => {
    expect(balanceDirection(net)).toBe(direction);
  });
});

describe('advance pages', () => {
  it.each([
    [3, 25, 3],
    [4, 25, 3],
    [9, 12, 1],
    [0, 0, 1],
    [2, 0, 1],
    [Number.NaN, 30, 1],
  ])('page %s of %s entries is %s', (page, count, expected) => {
    expect(clampPage(page, count)).toBe(expected);
  });
});

describe('wage dialog', () => {
  it('turns a raise into the new wage and back', () => {
    expect(wageAfterRaise(1000, '10')).toBe('1100.00');
    expect(wageAfterRaise(1000, '2,5')).toBe('1025.00');
    expect(raiseForWage(1000, '1200')).toBe('20.00');
    expect(raiseForWage(1000, '1.100,00')).toBe('10.00');
  });

  it('leaves a wage of 0 at 0 and counts unreadable input as 0', () => {
    expect(wageAfterRaise(0, '50')).toBe('0.00');
    expect(raiseForWage(0, '900')).toBe('0.00');
    expect(wageAfterRaise(1000, 'abc')).toBe('1000.00');
    expect(raiseForWage(1000, 'abc')).toBe('-100.00');
  });
});

describe('figures typed by hand', () => {
  it.each([
    ['5.000,50', 5000.5],
    ['5000.5', 5000.5],
    ['  12 ', 12],
    ['-1', -1],
    ['abc', null],
    ['', null],
    ['1,2,3', null],
    ['1e400', null],
  ])('%j reads %s', (text, value) => {
    expect(readFigure(text)).toBe(value);
  });
});

describe('fine equivalents', () => {
  it('needs both the amount and the price above 0', () => {
    expect(fineEquivalent(5000, 2500)).toBe(2);
    expect(fineEquivalent(5000, null)).toBeNull();
    expect(fineEquivalent(5000, 0)).toBeNull();
    expect(fineEquivalent(0, 2500)).toBeNull();
  });
});

describe('weekly payroll', () => {
  const now = new Date('2026-12-18T11:30:00Z');
  const base = { accountId: 'acc', now, timeZone: 'Europe/Istanbul', wageSuffix: ' — Haftalık Ücret' };

  it('pays the active members with a wage', () => {
    const staff = payrollStaff([member('Ali', 5000), member('Veli', 0), member('Can', '300', false), member('Efe', '250.5')]);
    expect(staff.map((m) => m.name)).toEqual(['Ali', 'Efe']);
  });

  it('writes one expense line per member in fine grams at the rate', () => {
    let n = 0;
    const lines = payrollLines({ ...base, staff: [member('Ali', 5000), member('Efe', 1234)], rate: 2500, makeId: () => `r${++n}` });
    expect(lines.map((l) => [l.id, l.accountId, l.txType, l.productName, l.weightGrams])).toEqual([
      ['r1', 'acc', 'EXPENSE_ENTRY', 'Ali — Haftalık Ücret', '2.000'],
      ['r2', 'acc', 'EXPENSE_ENTRY', 'Efe — Haftalık Ücret', '0.494'],
    ]);
    expect(lines[0]!.description).toBe('Cuma, 18 Aralık 2026 14:30 | Kur: 2.500 ₺/HAS | Toplam: ₺5.000');
  });

  it('gives 0 g and a dash without a rate', () => {
    const [line] = payrollLines({ ...base, staff: [member('Ali', 5000)], rate: payrollRate('') });
    expect(line!.weightGrams).toBe('0');
    expect(line!.description).toContain('| Kur: — ₺/HAS |');
  });

  it.each([
    ['2500', 2500],
    ['2.500,75', 2500.75],
    ['0', null],
    ['-3', null],
    ['abc', null],
  ])('rate %j counts as %s', (text, rate) => {
    expect(payrollRate(text)).toBe(rate);
  });
});

describe('staff receipt date', () => {
  it('writes the day with the long Turkish month', () => {
    expect(receiptDateLabel('2025-03-01')).toBe('1 Mart 2025');
  });
});

describe('payroll rate field', () => {
  it('takes the live price once per opening and keeps what follows', () => {
    let field = { open: true, taken: false, text: '', price: null as number | null };
    const step = (patch: Partial<typeof field>) => {
      field = { ...field, ...patch };
      field = { ...field, ...rateOnOpening(field) };
      return field.text;
    };
    expect(step({})).toBe('');
    expect(step({ price: 2500.456 })).toBe('2500.46');
    expect(step({ price: 2600 })).toBe('2500.46');
    expect(step({ text: '2400' })).toBe('2400');
    step({ open: false, text: '' });
    expect(step({ open: true })).toBe('2600.00');
  });
});

describe('list views and bodies', () => {
  it('keeps only the inactive members in the archived view', () => {
    const all = [member('Ali', 1), member('Can', 1, false)];
    expect(membersOfView(all, 'archived').map((m) => m.name)).toEqual(['Can']);
    expect(membersOfView(all, 'active')).toHaveLength(2);
  });

  it('leaves out what was not written', () => {
    expect(entryBody({ type: 'ADVANCE', amount: '1.250,5', date: '', notes: '  ' })).toEqual({ amount: 1250.5, type: 'ADVANCE' });
    expect(entryBody({ type: 'DEDUCTION', amount: '30', date: '2025-03-01', notes: ' Mart ' })).toEqual({ amount: 30, type: 'DEDUCTION', date: '2025-03-01', notes: 'Mart' });
  });

  it('writes Turkish phones in international form', () => {
    expect(['0532 111 22 33', '532 111 22 33', '+44 20 7946 0958', '  '].map(internationalPhone)).toEqual(['+905321112233', '+905321112233', '+442079460958', '']);
    expect(localPhone('+905321112233')).toBe('5321112233');
  });
});

describe('member body', () => {
  it.each([
    [{ name: ' Ali ', role: 'STAFF', phone: '', notes: ' ', wage: '' }, { name: 'Ali', role: 'STAFF', weekly_salary_try: 0 }],
    [{ name: 'Ali', role: 'OTHER', phone: '', notes: '', wage: 'abc' }, { name: 'Ali', role: 'OTHER', weekly_salary_try: 0 }],
    [
      { name: 'Ali', role: 'CRAFTSMAN', phone: '0532 111 22 33', notes: 'Usta', wage: '1.250,50' },
      { name: 'Ali', role: 'CRAFTSMAN', weekly_salary_try: 1250.5, phone: '+905321112233', notes: 'Usta' },
    ],
  ] as const)('%j is sent as %j', (fields, body) => {
    expect(memberBody(fields)).toEqual(body);
  });
});
