// The statement rendered in Node with the real renderer and fonts, read back with pdftotext and
// pdfinfo: every page has the header, the table's head and "Sayfa x / y"; the rows stay whole.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { type DocumentProps, renderToBuffer } from '@react-pdf/renderer';
import { createElement, type ReactElement } from 'react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { statementOf } from '../../../domain/ledger';
import { statementCells, statementColumns } from './statement';
import { setup_translations, translator } from '../../../i18n';
import { statementPdfData } from './statementPdf';
import { register_pdf_fonts, StatementPdfDocument } from '../../../pdf/StatementPdfDocument';

const dir = mkdtempSync(join(tmpdir(), 'statement-pdf-'));
beforeAll(() => {
  setup_translations();
  register_pdf_fonts(resolve(__dirname, '../../../../public'));
});
afterAll(() => {
  if (!process.env.KEEP_PDF) rmSync(dir, { recursive: true, force: true });
});

const t = translator;

function record(n: number) {
  const entries = [];
  let gold = 0;
  for (let i = 0; i < n; i++) {
    gold -= 1.5;
    entries.push({ id: `e${i}`, document_no: 1000 + i, type: 'GOLD_GIVEN', created_at: new Date(Date.UTC(2026, 0, 1, 9, i)).toISOString(),
      raw_weight: 1.5, millesimal: 1000, gold_in: 0, gold_out: 1.5, labor_in: 0, labor_out: i % 2 ? 0.25 : 0, running_gold: gold, running_cash: 0 });
  }
  return { entries: entries.reverse() };
}

async function render(n: number): Promise<{ text: string; pages: number }> {
  const view = statementOf(record(n));
  const columns = statementColumns(view.showCash);
  const data = statementPdfData({
    view, columns, rows: statementCells(view, { translator: t, typeLabel: (c) => c, timeZone: 'UTC' }), fineness: [],
    accountName: 'Şükrü Öztürk', accountTypeLabel: 'Müşteri', companyName: 'Altın Kuyumculuk', productName: 'Brenvika',
    periodLabel: '01 Oca — 31 Oca', generatedAt: '17 Ara 10:00', mark: { viewBox: 1024, cornerRadius: 224, points: '512,512 600,600' }, t,
  });
  const element = createElement(StatementPdfDocument, { data }) as unknown as ReactElement<DocumentProps>;
  const file = join(dir, `s${n}.pdf`);
  writeFileSync(file, await renderToBuffer(element));
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))?.[1]);
  return { text, pages };
}

describe('the statement PDF', () => {
  it('repeats the header, the table head and the page count on every page of a long statement', async () => {
    const { text, pages } = await render(160);
    expect(pages).toBeGreaterThan(3);
    const sheets = text.split('\f').filter((p) => p.trim() !== '');
    expect(sheets).toHaveLength(pages);
    sheets.forEach((sheet, i) => {
      expect(sheet).toContain('Hesap Ekstresi');
      expect(sheet).toContain('Şükrü Öztürk · Müşteri');
      expect(sheet).toContain('Tarih / Saat');
      expect(sheet).toContain(`Sayfa ${i + 1} / ${pages}`);
    });
    // The edge rows' labels wrap in their column.
    expect(sheets[0]).toContain('Devreden');
    expect(sheets.at(-1)).toContain('Dönem sonu');
    // Every document number once: no row is lost or drawn twice across the page breaks.
    for (let i = 0; i < 160; i++) expect(text.split(`#${1000 + i}`).length - 1).toBe(1);
  }, 120_000);

  it('says so under the head when the period has no entries', async () => {
    const { text, pages } = await render(0);
    expect(pages).toBe(1);
    expect(text).toContain('Bu cari için seçili dönemde işlem bulunamadı.');
    expect(text).toContain('Sayfa 1 / 1');
  }, 60_000);
});
