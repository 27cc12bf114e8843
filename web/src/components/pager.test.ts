import { describe, expect, it } from 'vitest';
import { setup_translations } from '../i18n';
import { page_text, pager_view, record_count_text } from './pager';

describe('pager_view', () => {
  it.each([
    // total, page, size → page, pages, at start, at end
    [0, 1, 25, 1, 1, true, true],
    [1, 1, 25, 1, 1, true, true],
    [25, 1, 25, 1, 1, true, true],
    [26, 1, 25, 1, 2, true, false],
    [26, 2, 25, 2, 2, false, true],
    [100, 3, 25, 3, 4, false, false],
    // A page beyond the last (the list shrank) shows the last; below the first shows the first.
    [30, 9, 10, 3, 3, false, true],
    [30, 0, 10, 1, 3, true, false],
    [30, Number.NaN, 10, 1, 3, true, false],
    [30, 1, 0, 1, 30, true, false],
  ])('%i records, page %s of size %i → page %i of %i', (total, page, size, shownPage, pages, atStart, atEnd) => {
    expect(pager_view(total, page, size)).toEqual({ page: shownPage, pages, atStart, atEnd });
  });

  it('writes the total and the page the Turkish way', () => {
    const { t } = setup_translations();
    expect(record_count_text(0, t)).toBe('0 kayıt');
    expect(record_count_text(1250, t)).toBe('1.250 kayıt');
    expect(page_text(pager_view(0, 1, 25), t)).toBe('Sayfa 1 / 1');
    expect(page_text(pager_view(1250, 2, 25), t)).toBe('Sayfa 2 / 50');
  });
});
