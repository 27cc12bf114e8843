import { describe, expect, it } from 'vitest';
import type { LaborRate } from '../../../domain/records';
import { checkLaborRateForm, groupLaborRates, laborRateText, laborRatesReachable, sameDefinition, sortLaborRates } from './laborRateRules';

const rate = (id: string, productName: string, millesimal: number, laborRate = 10, laborType: 'mm' | 'cm' = 'mm'): LaborRate => ({ id, productName, millesimal, laborType, laborRate });

describe('the order of definitions', () => {
  it('sorts by product in Turkish order, then by millesimal', () => {
    const rates = [rate('1', 'Dolar', 916), rate('2', 'Çeyrek', 916), rate('3', 'Cumhuriyet', 916), rate('4', 'Çeyrek', 585), rate('5', 'İnci', 750), rate('6', 'Ikon', 750), rate('7', 'Zincir', 8)];
    expect(sortLaborRates(rates).map((r) => r.id)).toEqual(['3', '4', '2', '1', '6', '5', '7']);
  });

  it('groups consecutive rates of one product', () => {
    const groups = groupLaborRates(sortLaborRates([rate('1', 'Bilezik', 916), rate('2', 'Bilezik', 585), rate('3', 'Kolye', 750)]));
    expect(groups.map((g) => [g.product, g.rates.map((r) => r.millesimal)])).toEqual([
      ['Bilezik', [585, 916]],
      ['Kolye', [750]],
    ]);
  });
});

describe('the definition form', () => {
  it.each([
    [{ productName: '  ', millesimal: '916', laborRate: '10' }, 'productName'],
    [{ productName: 'bilezik', millesimal: '0', laborRate: '10' }, 'millesimal'],
    [{ productName: 'bilezik', millesimal: '1000,5', laborRate: '10' }, 'millesimal'],
    [{ productName: 'bilezik', millesimal: 'abc', laborRate: '10' }, 'millesimal'],
    [{ productName: 'bilezik', millesimal: '916', laborRate: '0' }, 'laborRate'],
    [{ productName: 'bilezik', millesimal: '916', laborRate: '12.5' }, 'laborRate'],
    [{ productName: 'bilezik', millesimal: '916', laborRate: '10000' }, 'laborRate'],
  ])('%j fails on %s', (form, field) => {
    const check = checkLaborRateForm({ laborType: 'mm', ...form });
    expect(check.ok ? null : check.field).toBe(field);
  });

  it('sends the product in title case and the millesimal with two decimals', () => {
    expect(checkLaborRateForm({ productName: 'çeyrek ALTIN', millesimal: '916,666', laborType: 'cm', laborRate: '350' })).toEqual({
      ok: true,
      payload: { product_name: 'Çeyrek Altın', millesimal: 916.67, labor_type: 'cm', labor_rate: 350 },
    });
  });
});

describe('the existing definition a conflict opens', () => {
  const rates = [rate('1', 'Çeyrek Altın', 916), rate('2', 'Bilezik', 916), rate('3', 'Bilezik', 585)];
  it.each([
    ['bilezik', 916, '2'],
    ['BİLEZİK', 585, '3'],
    ['çeyrek altın', 916, '1'],
    ['Bilezik', 750, null],
  ])('%s %d → %s', (product, millesimal, id) => expect(sameDefinition(rates, product, millesimal)?.id ?? null).toBe(id));
});

it('marks per-mille rates and names the per-piece unit', () => {
  expect([laborRateText({ laborType: 'mm', laborRate: 12 }), laborRateText({ laborType: 'cm', laborRate: 1250 })]).toEqual(['◆ 12‰', '1.250 cm']);
});

it.each([
  ['OWNER', true, 'CUSTOMER', true],
  ['OWNER', true, 'WORKSHOP', true],
  ['OWNER', false, 'CUSTOMER', false],
  ['VIEWER', true, 'CUSTOMER', false],
  ['OWNER', true, 'BRANCH', false],
  ['OWNER', true, 'HEADQUARTERS', false],
  ['OWNER', true, 'EXPENSE', false],
] as const)('the panel is offered to %s with memory %s on a %s: %s', (role, memory, type, offered) => {
  expect(laborRatesReachable(role, memory, type)).toBe(offered);
});
