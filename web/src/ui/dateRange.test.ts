import { describe, expect, it } from 'vitest';
import { calendar_locale, date_range_label } from './dateRange';

describe('date_range_label', () => {
  const tr = calendar_locale('tr');
  it.each([
    [{ from: new Date(2025, 2, 5), to: new Date(2025, 2, 9) }, tr, '5 Mar 2025 – 9 Mar 2025'],
    [{ from: new Date(2025, 7, 30), to: new Date(2025, 9, 2) }, tr, '30 Ağu 2025 – 2 Eki 2025'],
    [{ from: new Date(2025, 7, 30), to: new Date(2025, 9, 2) }, calendar_locale('en'), '30 Aug 2025 – 2 Oct 2025'],
    [{ from: new Date(2025, 0, 1) }, tr, '1 Oca 2025'],
    [{ from: new Date(2025, 0, 1), to: undefined }, tr, '1 Oca 2025'],
    [{ from: undefined }, tr, null],
    [undefined, tr, null],
  ])('%o → %s', (value, locale, text) => {
    expect(date_range_label(value, locale)).toBe(text);
  });

  it('names days and months in Turkish or English by the interface language', () => {
    expect(calendar_locale('tr').code).toBe('tr');
    expect(calendar_locale('en').code).toBe('en-GB');
    expect(calendar_locale('az').code).toBe('en-GB');
  });
});
