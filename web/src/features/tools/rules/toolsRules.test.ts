import { describe, expect, it } from 'vitest';
import { formatNumber, formatTry } from '../../../domain/numberFormat';
import { alloy, bandLabel, convert, type GoldRow, goldValue, livePriceOf, melt, readFineness, readWeight, volumeOf } from './toolsRules';

const rows = (...r: [string, string][]): GoldRow[] => r.map(([weight, millesimal], i) => ({ id: String(i), weight, millesimal }));

describe('melt calculator', () => {
  it('mixes two pieces into the 14 karat band', () => {
    const r = melt(rows(['10', '585'], ['5', '916']))!;
    expect([formatNumber(r.totalWeight), formatNumber(r.fine), formatNumber(r.fineness)]).toEqual(['15,00', '10,43', '695,33']);
    expect(bandLabel(r.fineness)).toBe('585 (14 Ayar)');
  });

  it('labels a fineness below every band with itself', () => {
    expect(bandLabel(melt(rows(['10', '333']))!.fineness)).toBe('333.00');
  });

  it.each([
    [995, '995 (24 Ayar)'],
    [994.99, '916 (22 Ayar)'],
    [910, '916 (22 Ayar)'],
    [740, '750 (18 Ayar)'],
    [569.99, '375 (9 Ayar)'],
    [359.5, '359.50'],
  ])('band of %s is %s', (f, label) => {
    expect(bandLabel(f)).toBe(label);
  });

  it('keeps rows out that have no weight or an impossible fineness', () => {
    expect(melt(rows(['0', '585'], ['abc', '585'], ['5', '0'], ['5', '1001']))).toBeNull();
    expect(melt(rows(['0', '585'], ['1.000,50', '750']))!.totalWeight).toBe(1000.5);
  });
});

describe('alloy mixer', () => {
  it('adds alloy to bring 916 down to 750', () => {
    const r = alloy(rows(['10', '916']), '750', 995)!;
    expect(r.kind).toBe('alloy');
    if (r.kind === 'alloy') expect(formatNumber(r.amount)).toBe('2,21');
  });

  it('adds purer gold to bring 585 up to 750, or cannot', () => {
    const r = alloy(rows(['10', '585']), '750', 995)!;
    expect(r.kind).toBe('gold');
    if (r.kind === 'gold') {
      expect(formatNumber(r.amount)).toBe('6,73');
      expect(r.finalFine).toBeCloseTo(5.85 + 6.7347 * 0.995, 3);
    }
    expect(alloy(rows(['10', '585']), '750', 750)!.kind).toBe('unreachable');
  });

  it('counts a difference below half a thousandth as near', () => {
    expect(alloy(rows(['10', '585.3']), '585', 995)!.kind).toBe('near');
  });

  it.each(['0', '1001', 'abc', ''])('has no result for the target %j', (target) => {
    expect(alloy(rows(['10', '585']), target, 995)).toBeNull();
  });
});

describe('value calculator', () => {
  it('follows binary rounding of the formulas in their order', () => {
    const r = goldValue('5,75', '585', '3500', '3')!;
    expect(formatNumber(r.fine)).toBe('3,36');
    expect([formatTry(r.pureValue), formatTry(r.finalValue), formatTry(r.perGram)]).toEqual(['₺11.773,12', '₺12.126,32', '₺2.108,92']);
  });

  it.each([
    ['0', '585', '3500'],
    ['5', '0', '3500'],
    ['5', '1001', '3500'],
    ['5', '585', '0'],
    ['12345678901234567890', '585', '3500'],
    ['5', '585', '99999999999999999999'],
  ])('has no result for weight %j, fineness %j, price %j', (w, f, p) => {
    expect(goldValue(w, f, p, '0')).toBeNull();
  });

  it('takes the live price of the chosen currency, the euro through the lira', () => {
    const p = { gramTry: 3500, gramUsd: 100, eurTry: 35 };
    expect([livePriceOf('TRY', p), livePriceOf('USD', p), livePriceOf('EUR', p)]).toEqual([3500, 100, 100]);
    expect(livePriceOf('EUR', { ...p, eurTry: 0 })).toBeNull();
  });
});

describe('karat converter', () => {
  it('turns 14 karat into fineness and percent with its nearest standard', () => {
    const r = convert('karat', '14')!;
    expect([formatNumber(r.fineness), formatNumber(r.percent), formatNumber(r.karat)]).toEqual(['583,33', '58,33', '14,00']);
    expect(r.nearest.name).toBe('14 Ayar');
    expect(r.distance.toFixed(1)).toBe('1.7');
    expect(formatNumber(volumeOf('10', r.nearest), 4)).toBe('0,7651');
  });

  it.each([
    ['millesimal', '0'],
    ['millesimal', '1001'],
    ['karat', '25'],
    ['karat', '0'],
    ['percent', '101'],
    ['percent', '12345678901234567890'],
  ] as const)('%s %s has no result', (mode, text) => {
    expect(convert(mode, text)).toBeNull();
  });

  it('takes the first standard on a tie', () => {
    expect(convert('millesimal', '354')!.nearest.name).toBe('9 Ayar');
  });
});

describe('typed figures', () => {
  it.each([
    ['1.234,56', 1234.56],
    ['1234.56', 1234.56],
    ['12,', 12],
    ['-5', null],
    ['1.23.4', null],
  ])('weight %j reads %s', (text, n) => {
    expect(readWeight(text)).toBe(n);
  });

  it('reads fineness without grouping', () => {
    expect(readFineness('916,6')).toBe(916.6);
    expect(readFineness('1.000')).toBe(1);
    expect(readFineness('1000,01')).toBeNull();
  });
});
