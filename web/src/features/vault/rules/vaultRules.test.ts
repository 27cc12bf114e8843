import { describe, expect, it } from 'vitest';
import { formatGold, formatMoney, longMonthName, periodHint, periodYear, positionBadge, shortMonthName, signed } from './vaultRules';

describe('vault figures', () => {
  it.each([
    [1234.5, '+1.234,50 gr'],
    [-0.5, '−0,50 gr'],
    [0.004, '0,00 gr'],
    [-0.004, '0,00 gr'],
    [0, '0,00 gr'],
  ])('signed gold %s → %s', (value, text) => {
    expect(signed(value, formatGold)).toBe(text);
  });

  it.each([
    [12.5, 'TRY', '₺12,50'],
    [12.5, 'USD', '$12,50'],
    [12.5, 'SAR', 'SAR 12,50'],
  ])('money %s %s → %s', (value, currency, text) => {
    expect(formatMoney(value, currency)).toBe(text);
  });

  it.each([
    [0.006, 'positionAhead'],
    [0.005, 'positionEven'],
    [-0.005, 'positionEven'],
    [-0.006, 'positionBehind'],
  ])('net %s → %s', (net, badge) => {
    expect(positionBadge(net)).toBe(badge);
  });
});

describe('periods and months', () => {
  const today = { year: 2026, month: 5, day: 3 };
  it.each([
    ['current', 2026, { key: 'vault:yearToDate', year: 2026 }],
    ['previous', 2025, { key: 'vault:wholeYear', year: 2025 }],
    ['all', undefined, { key: 'vault:allTimeHint' }],
  ] as const)('%s', (period, year, hint) => {
    expect(periodYear(period, today)).toBe(year);
    expect(periodHint(period, today)).toEqual(hint);
  });

  it.each([
    ['tr', 5, 'May', 'Mayıs'],
    ['en', 9, 'Sep', 'September'],
    ['az', 1, 'Yan', 'Yanvar'],
  ])('%s month %s: %s, %s', (locale, month, short, long) => {
    expect(shortMonthName(month, locale)).toBe(short);
    expect(longMonthName(month, locale)).toBe(long);
  });
});
