// A statement of N entries made into its PDF the way the screen makes it (cells on the page, the
// document in the worker), while the page's thread is watched: the time to the finished file
// and the longest stretch in which the page could not answer.
import { statementOf } from '../../../web/src/domain/ledger';
import { turkishTextTranslator } from '../../../web/src/domain/translationKeys';
import { statementCellsInSlices, statementColumns } from '../../../web/src/features/reports/rules/statement';
import { statementPdfData } from '../../../web/src/features/reports/rules/statementPdf';
import { render_statement_pdf } from '../../../web/src/pdf/renderStatementPdf';
import { BRAND_MARK_CORNER_RADIUS, BRAND_MARK_VIEWBOX, spiral_points_attribute } from '../../../web/src/brand/brandMark';

function record(n: number) {
  const entries = [];
  let gold = 0;
  let cash = 0;
  const start = Date.parse('2026-06-01T09:00:00Z');
  for (let i = 0; i < n; i++) {
    const dg = i % 3 === 0 ? -(5 + (i % 7)) : 3 + (i % 5);
    const dc = i % 4 === 0 ? 1000 + i : 0;
    gold += dg;
    cash += dc;
    entries.push({
      id: `e${i}`, document_no: i + 1, type: dg < 0 ? 'GOLD_GIVEN' : 'GOLD_RECEIVED',
      created_at: new Date(start + i * 45 * 60_000).toISOString(), raw_weight: Math.abs(dg) * 1.2, millesimal: 916,
      gold_in: dg > 0 ? dg : 0, gold_out: dg < 0 ? -dg : 0, labor_in: 0, labor_out: i % 3 === 0 ? 0.25 : 0,
      running_gold: gold, running_cash: cash, delta_gold: dg, delta_cash: dc,
    });
  }
  return { entries: entries.reverse(), opening_gold: 0, opening_cash: 0 };
}

async function run(n: number) {
  const t = turkishTextTranslator();
  const view = statementOf(record(n));
  let longest = 0;
  let last = performance.now();
  let watching = true;
  // A 1 ms timer that cannot fire while the thread is busy: the gap between two firings is the
  // longest block the page would have shown.
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (watching) setTimeout(tick, 1);
  };
  const t0 = performance.now();
  last = t0;
  setTimeout(tick, 1);
  const columns = statementColumns(view.showCash);
  const rows = await statementCellsInSlices(view, { translator: t, typeLabel: (c) => c });
  const data = statementPdfData({
    view, columns, rows, fineness: [], accountName: 'Bench Müşteri', accountTypeLabel: 'Müşteri', companyName: 'Bench',
    productName: 'Brenvika', periodLabel: '01 Haz — 30 Ara', generatedAt: '17 Ara 10:00',
    mark: { viewBox: BRAND_MARK_VIEWBOX, cornerRadius: BRAND_MARK_CORNER_RADIUS, points: spiral_points_attribute() }, t,
  });
  const blob = await render_statement_pdf(data);
  const total = performance.now() - t0;
  watching = false;
  longest = Math.max(longest, performance.now() - last);
  return { total, longest, bytes: blob.size };
}

(window as unknown as { __statementBench: typeof run }).__statementBench = run;
