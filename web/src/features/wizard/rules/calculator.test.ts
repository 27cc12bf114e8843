import { describe, expect, it } from 'vitest';
import type { BalanceSnapshot } from '../../../domain/records';
import { newEntryRow, type EntryRow } from './entryRow';
import { activeRowIndex, cashToGram, grossToWeigh, remainingDebt, weightText } from './calculator';

const row = (type: string, fields: Partial<EntryRow> = {}): EntryRow => ({ ...newEntryRow('a1', type, `r-${Math.random()}`), ...fields });
const has = (balance: number): BalanceSnapshot[] => [
  { unit: 'TRY', balance: 500, direction: 'payable' },
  { unit: 'GOLD_HAS', balance, direction: balance < 0 ? 'receivable' : 'payable' },
];

describe('cash to fine grams', () => {
  it.each<[string, string, string, number, string]>([
    ['10,000 at 3,000', '10.000', '3.000', 3.333, '3.33'],
    ['a half rounds up in the weight', '1005', '1000', 1.005, '1.01'],
    ['no rate', '10000', '', 0, '0.00'],
  ])('%s', (_what, amount, rate, grams, weight) => {
    const result = cashToGram(amount, rate);
    expect([result, weightText(result)]).toEqual([grams, weight]);
  });
});

describe('remaining fine-gold debt', () => {
  it.each<[string, BalanceSnapshot[], EntryRow[], number]>([
    ['−20 with 10 g at 916 received', has(-20), [row('GOLD_RECEIVED', { weightGrams: '10', millesimal: '916' })], 10.84],
    ['labour received counts too', has(-20), [row('GOLD_RECEIVED', { weightGrams: '10', millesimal: '1000', laborMode: 'cm', quantity: '2', laborValue: '50' })], 9],
    ['gold given adds to it', has(-5), [row('GOLD_GIVEN', { weightGrams: '2', millesimal: '1000' })], 7],
    ['a settlement and other types leave it', has(-5), [row('SETTLEMENT', { weightGrams: '2', millesimal: '1000' }), row('CASH_RECEIVED', { amountTl: '9' })], 5],
    ['no GOLD_HAS entry starts at 0', [], [row('GOLD_RECEIVED', { weightGrams: '1', millesimal: '1000' })], -1],
    ['an account in credit', has(3), [], -3],
  ])('%s', (_what, snapshots, rows, remaining) => {
    expect(remainingDebt(snapshots, rows)).toBe(remaining);
  });
});

describe('gross to weigh', () => {
  it.each<[string, string, number]>([
    ['5', '750', 6.667],
    ['10,84', '916', 11.834],
    ['5', '0', 0],
    ['5', '1200', 0],
    ['0', '916', 0],
  ])('%s fine at %s', (target, millesimal, gross) => {
    expect(grossToWeigh(target, millesimal)).toBe(gross);
  });
});

it('the calculator writes into the last blank row, or asks for a new one', () => {
  const full = row('GOLD_RECEIVED', { productName: 'Bilezik' });
  expect(activeRowIndex([row('GOLD_RECEIVED'), full, row('GOLD_RECEIVED'), full])).toBe(2);
  expect(activeRowIndex([full])).toBe(-1);
});
