import { describe, expect, it } from 'vitest';
import type { LaborRate } from '../../../domain/records';
import {
  checkLaborRate,
  isCatalogueName,
  newProductNameState,
  productSuggestions,
  rateFor,
  readFineness,
  sameProduct,
  type LaborRateForm,
} from './catalogue';

const rate = (productName: string, millesimal: number, laborType: 'mm' | 'cm', laborRate: number): LaborRate => ({
  id: `${productName}-${millesimal}`,
  productName,
  millesimal,
  laborType,
  laborRate,
});

describe('product names', () => {
  it.each([
    ['kolye ucu', 'KOLYE UCU', true],
    ['Kolye  Ucu', 'kolye ucu', true],
    ['ışık', 'IŞIK', true],
    ['Işık', 'Isik', false],
    ['Kolye', 'Kolye Ucu', false],
  ])('%s and %s are the same product: %s', (a, b, same) => {
    expect(sameProduct(a, b)).toBe(same);
  });

  it.each([
    ['kolye ucu', true],
    ['  KOLYE   UCU ', true],
    ['çeyrek altın', true],
    ['Kolye Uçu', false],
  ])('%s is a catalogue name: %s', (name, known) => {
    expect(isCatalogueName(name)).toBe(known);
  });

  it.each<[number | string, number | null]>([
    ['916,5', 916.5],
    ['916.50', 916.5],
    [' 916,555 ', 916.56],
    [585, 585],
    ['0', null],
    ['-5', null],
    ['abc', null],
    ['1,2,3', null],
  ])('fineness %s reads as %s', (typed, read) => {
    expect(readFineness(typed)).toBe(read);
  });

  it('the rate of a product and fineness matches by title case and two decimals', () => {
    const rates = [rate('Kolye Ucu', 916.5, 'mm', 25), rate('Kolye Ucu', 585, 'cm', 10), rate('Yüzük', 916.5, 'mm', 30)];
    expect(rateFor(rates, 'KOLYE  UCU', '916,5')?.laborRate).toBe(25);
    expect(rateFor(rates, 'kolye ucu', '916.50')?.laborRate).toBe(25);
    expect(rateFor(rates, 'kolye ucu', '0')).toBeNull();
    expect(rateFor(rates, '', '916.5')).toBeNull();
  });
});

describe('productSuggestions', () => {
  const rates = [rate('Bilezik', 916, 'mm', 20)];
  const company = ['Bilezik', 'Burma Özel', 'Kolye Özel', 'A', 'B', 'C', 'D'];

  it('an empty query gives only the company group, up to 6 names, and how many more there are', () => {
    const s = productSuggestions('', company, 9, rates);
    expect(s.groups.map((g) => [g.key, g.items.map((i) => i.name)])).toEqual([['company', company.slice(0, 6)]]);
    expect(s.groups[0]!.items[0]!.rates).toEqual(rates);
    expect(s).toMatchObject({ more: 3, createName: null, highlightFirst: false });
  });

  it.each<[string, string[], string[], string | null, boolean]>([
    ['bil', ['Bilezik'], ['Burma Bilezik', 'Ajda Bilezik', 'Hasır Bilezik'], 'Bil', true],
    ['bilezik', ['Bilezik'], ['Burma Bilezik', 'Ajda Bilezik', 'Hasır Bilezik'], null, true],
    ['CEYREK', [], ['Çeyrek Altın'], 'Ceyrek', true],
    ['altın', [], ['Çeyrek Altın', 'Yarım Altın', 'Tam Altın'], 'Altın', false],
    ['zzz', [], [], 'Zzz', false],
  ])('query %s', (query, found, catalog, createName, highlight) => {
    const s = productSuggestions(query, found, found.length, rates);
    expect(s.groups.find((g) => g.key === 'catalog')?.items.map((i) => i.name) ?? []).toEqual(catalog);
    expect(s.createName).toBe(createName);
    expect(s.highlightFirst).toBe(highlight);
  });
});

describe('newProductNameState', () => {
  const base = { name: 'Özel Künye', allowCatalog: false, settled: true, checking: false, matches: [] as string[] | null };
  it.each<[string, Partial<typeof base> & { currentName?: string }, string]>([
    ['empty', { name: '  ' }, 'idle'],
    ['its own current name', { name: 'özel  künye', currentName: 'Özel Künye' }, 'idle'],
    ['a catalogue name', { name: 'kolye ucu' }, 'catalog'],
    ['a catalogue name where allowed', { name: 'kolye ucu', allowCatalog: true }, 'free'],
    ['still typing', { settled: false }, 'checking'],
    ['a check running', { checking: true }, 'checking'],
    ['no answer yet', { matches: null }, 'checking'],
    ['taken in another case', { matches: ['ÖZEL KÜNYE'] }, 'taken'],
    ['a longer name does not take it', { matches: ['Özel Künye Seti'] }, 'free'],
  ])('%s', (_what, fields, state) => {
    expect(newProductNameState({ ...base, ...fields })).toBe(state);
  });
});

describe('checkLaborRate', () => {
  const form: LaborRateForm = { productName: ' kolye  UCU ', millesimal: '916,555', laborType: 'mm', laborRate: '25' };
  it.each<[string, Partial<LaborRateForm>, string | null]>([
    ['no product', { productName: '  ' }, 'productName'],
    ['fineness 0', { millesimal: '0' }, 'millesimal'],
    ['fineness over 1000', { millesimal: '1000,01' }, 'millesimal'],
    ['fineness unreadable', { millesimal: 'abc' }, 'millesimal'],
    ['rate 12.5', { laborRate: '12.5' }, 'laborRate'],
    ['rate 0', { laborRate: '0' }, 'laborRate'],
    ['rate 10000', { laborRate: '10000' }, 'laborRate'],
    ['rate 9999', { laborRate: '9999' }, null],
    ['the product fails first', { productName: '', millesimal: '0', laborRate: '0' }, 'productName'],
  ])('%s', (_what, fields, field) => {
    const check = checkLaborRate({ ...form, ...fields });
    expect(check.ok ? null : check.field).toBe(field);
  });

  it('sends the title case, the fineness at two decimals and the rate as numbers', () => {
    expect(checkLaborRate({ ...form, laborType: 'cm' })).toEqual({
      ok: true,
      payload: { product_name: 'Kolye Ucu', millesimal: 916.56, labor_type: 'cm', labor_rate: 25 },
    });
  });
});
