// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import { statementOf } from '../../../domain/ledger';
import { setup_translations, translator } from '../../../i18n';
import {
  balanceCell,
  enterListsStatement,
  fileSafeName,
  statementBounds,
  statementCellsInSlices,
  statementCells,
  statementColumns,
  statementFileName,
  statementPeriodLabel,
  statementRangeTooLong,
  statementSheetRows,
} from './statement';

beforeAll(() => {
  setup_translations();
});

const entry = (over: Record<string, unknown>) => ({
  id: 'x',
  document_no: 7,
  type: 'GOLD_GIVEN',
  created_at: '2025-03-01T07:05:09.000Z',
  raw_weight: 0,
  millesimal: 1000,
  gold_in: 0,
  gold_out: 0,
  labor_in: 0,
  labor_out: 0,
  running_gold: 0,
  running_cash: 0,
  ...over,
});

const cells = (record: unknown) =>
  statementCells(statementOf(record), { translator, typeLabel: (code) => `<${code}>`, timeZone: 'Europe/Istanbul' });

describe('statement cells', () => {
  it.each([
    ['a debtor balance above 0.005', 12.345, '12,35 (B)'],
    ['a creditor balance below -0.005', -5, '5,00 (A)'],
    ['-0.003 is settled, with no side', -0.003, '0,00'],
    ['0.005 itself is settled', 0.005, '0,00'],
  ])('%s', (_what, value, text) => {
    expect(balanceCell(value, translator)).toBe(text);
  });

  it.each([
    ['labour of 0.005 shows the parts', 0.005, '10,00 has + 0,01 işçilik'],
    ['labour of 0.004 leaves the detail empty', 0.004, ''],
    ['no labour, no detail', 0, ''],
  ])('%s', (_what, labor, detail) => {
    const [, row] = cells({ entries: [entry({ gold_out: 10, labor_out: labor, running_gold: -10 - labor })] });
    expect(row?.cells.detail).toBe(detail);
  });

  it('fills an entry row and frames it with the opening and closing rows', () => {
    // The service's sign: negative means the account owes, and the screen shows it as debtor.
    const rows = cells({
      opening_gold: -2,
      entries: [entry({ raw_weight: 10.5, gold_out: 10, running_gold: -12, delta_gold: -10 })],
    });
    expect(rows.map((r) => r.kind)).toEqual(['opening', 'entry', 'closing']);
    expect(rows[0]?.cells).toMatchObject({ kind: 'Devreden bakiye', goldBalance: '2,00 (B)', date: '', amount: '' });
    expect(rows[1]?.cells).toMatchObject({
      date: '01/03/2025 10:05:09',
      document: '#7',
      kind: '<GOLD_GIVEN>',
      amount: '10,50',
      goldDebit: '10,00',
      goldCredit: '',
      goldBalance: '12,00 (B)',
    });
    expect(rows[2]?.cells).toMatchObject({ kind: 'Dönem sonu bakiyesi', goldBalance: '12,00 (B)' });
  });

  it('shows the cash columns when only an opening cash balance of 0.01 is there', () => {
    const view = statementOf({ opening_cash: -0.01, entries: [entry({ running_gold: 0, running_cash: -0.01 })] });
    expect(view.showCash).toBe(true);
    const columns = statementColumns(view.showCash);
    expect(columns.map((c) => c.key).slice(-3)).toEqual(['cashDebit', 'cashCredit', 'cashBalance']);
    const sheet = statementSheetRows(statementCells(view, { translator, typeLabel: (c) => c }), columns);
    expect(sheet[0]?.at(-1)).toBe('0,01 (B)');
    expect(statementColumns(false)).toHaveLength(8);
  });
});

describe('statement period', () => {
  const day = (y: number, m: number, d: number) => new Date(y, m - 1, d);
  it.each([
    ['185 days can be listed', day(2025, 1, 1), day(2025, 7, 4), false],
    ['186 days cannot', day(2025, 1, 1), day(2025, 7, 5), true],
    ['one day', day(2025, 3, 30), undefined, false],
    // Across the spring clock change the day count still rounds to whole days.
    ['185 days across a clock change', day(2025, 3, 1), day(2025, 9, 1), false],
  ])('%s', (_what, from, to, tooLong) => {
    expect(statementRangeTooLong(from, to)).toBe(tooLong);
  });

  it('sends local midnight and 23:59:59.999 of the last day as UTC instants', () => {
    const bounds = statementBounds(day(2025, 3, 5), day(2025, 3, 6));
    expect(new Date(bounds.from_date).getTime()).toBe(day(2025, 3, 5).getTime());
    expect(new Date(bounds.to_date).getTime()).toBe(new Date(2025, 2, 6, 23, 59, 59, 999).getTime());
    expect(bounds.to_date).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.999Z$/);
  });

  it.each([
    ['both ends', { from: day(2025, 3, 5), to: day(2025, 3, 12) }, '05 Mar — 12 Mar'],
    ['no end', { from: day(2025, 3, 5) }, '05 Mar — Bugün'],
    ['no start', { to: day(2025, 3, 12) }, 'Başlangıç — 12 Mar'],
    ['no range', undefined, 'Tüm dönem'],
  ])('the period label with %s', (_what, range, label) => {
    expect(statementPeriodLabel(range, 'en-GB', translator)).toBe(label);
  });
});

describe('statement file name', () => {
  const now = new Date('2025-03-06T22:30:00Z');
  it.each([
    ['a plain name', 'Ayşe Yılmaz', 'Ekstre-Ayşe Yılmaz-2025-03-06.pdf'],
    ['separators and control characters', 'A/B:C\u0000D\nE\\F', 'Ekstre-A-B-C-D-E-F-2025-03-06.pdf'],
    ['nothing but separators', '///', 'Ekstre-----2025-03-06.pdf'],
    ['only blanks', '  ', 'Ekstre---2025-03-06.pdf'],
  ])('%s', (_what, name, file) => {
    expect(statementFileName(name, now)).toBe(file);
  });

  it('cuts a 300-character name', () => {
    expect(Array.from(fileSafeName('ş'.repeat(300)))).toHaveLength(120);
  });
});

describe('the page-wide Enter', () => {
  const make = (html: string) => {
    document.body.innerHTML = html;
    return document.getElementById('t');
  };
  it.each([
    ['the page itself', '<div></div>', true],
    ['a text field', '<input id="t" />', true],
    ['a combo box button', '<button id="t" role="combobox"></button>', true],
    ['a checked radio', '<button id="t" role="radio" aria-checked="true"></button>', true],
    ['a plain button', '<button id="t"></button>', false],
    ['an unchecked radio', '<button id="t" role="radio" aria-checked="false"></button>', false],
    ['an expanded control', '<div id="t" aria-expanded="true"></div>', false],
    ['inside a dialog', '<div role="dialog"><input id="t" /></div>', false],
    ['inside a list box', '<div role="listbox"><div id="t"></div></div>', false],
    ['a link', '<a id="t" href="#">x</a>', false],
    ['a text area', '<textarea id="t"></textarea>', false],
    ['editable text', '<div id="t" contenteditable="true"></div>', false],
  ])('%s', (_what, html, lists) => {
    const target = make(html) ?? document.body;
    expect(enterListsStatement(target)).toBe(lists);
  });
});

describe('statement cells in slices', () => {
  it('equal the cells made at once, framed once', async () => {
    const entries = Array.from({ length: 7 }, (_, i) => entry({ id: `e${i}`, document_no: i, gold_out: 1, running_gold: -(7 - i), delta_gold: -1 }));
    const view = statementOf({ opening_gold: 0, entries });
    const options = { translator, typeLabel: (c: string) => c, timeZone: 'UTC' };
    expect(await statementCellsInSlices(view, options, 3)).toEqual(statementCells(view, options));
    const empty = statementOf({ entries: [] });
    expect(await statementCellsInSlices(empty, options, 3)).toEqual(statementCells(empty, options));
  });
});
