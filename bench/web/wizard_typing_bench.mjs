// Typing into the transaction wizard's grid of 50 gold rows: from each keydown in a weight cell to
// the frame after it is painted, against the real service and PostgreSQL. The rows come from a
// saved transaction of 50 lines opened for editing. Goal: p95 under 16 ms per key. Run from the
// repository:
//   node bench/web/wizard_typing_bench.mjs [--keys 300] [--rows 50]
import { backend_available, persisted_auth, seed_company, start_backend } from '../../web/e2e/lib/backend.mjs';
import { launch_chromium, open_context, serve_interface } from '../../web/e2e/lib/interface.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const keys = Number(arg('keys', '300'));
const rowCount = Number(arg('rows', '50'));
if (!backend_available()) {
  console.log('wizard typing bench: skipped (no built brenvika-api, or not root)');
  process.exit(0);
}

const persisted = (fields) =>
  JSON.stringify({ ...Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)])), _persist: '{"version":-1,"rehydrated":true}' });
const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

const served = await serve_interface('online');
const backend = await start_backend({ origins: [served.origin] });
const browser = await launch_chromium();
try {
  const company = await seed_company(backend);
  const session = company.sessions.OWNER;
  const account = String(
    await backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', 'Ölçüm Müşteri', 'CUSTOMER') RETURNING id`),
  ).trim();
  const lines = Array.from({ length: rowCount }, (_, i) => ({
    line_type: 'GOLD',
    direction: 'IN',
    product_name: `Bilezik ${i + 1}`,
    weight_grams: 10 + i,
    millesimal_fineness: 916,
    quantity: 1 + (i % 3),
  }));
  const r = await fetch(`${backend.apiUrl}/transactions`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${session.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ type: 'GOLD_RECEIVED', account_id: account, lines }),
  });
  if (r.status !== 201) throw new Error(`createTransaction: ${r.status} ${await r.text()}`);

  const { context, page } = await open_context(browser, {
    clock: false,
    init: [[(s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, {
      vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: backend.apiUrl }),
      'persist:settings': persisted({ locale: 'tr' }),
      'persist:auth': persisted_auth(session),
      'persist:onboarding': persisted({ seenTours: ['transactions', 'transaction-entry', 'transaction-entry-edit', 'dashboard'] }),
    }]],
  });
  page.setDefaultTimeout(30_000);
  await page.goto(`${served.origin}/#/transactions`);
  await page.locator('[data-slot="transaction-row"]').first().click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Düzenle' }).click();
  const grid = page.locator('[data-slot="wizard-grid"]');
  await grid.locator('[data-slot="wizard-row"]').nth(rowCount - 1).waitFor();

  // Each key: keydown (capture, before any handler) → the frame that draws it → just after that paint.
  await page.evaluate(() => {
    window.addEventListener(
      'keydown',
      () => {
        const start = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__took.push(performance.now() - start), 0));
      },
      true,
    );
  });
  // Digits and Backspace in turn keep the figure short and every key an edit of the row.
  const cycle = ['1', '2', '3', 'Backspace', 'Backspace', 'Backspace'];
  const measure = async (cell) => {
    await page.evaluate(() => (window.__took = []));
    await cell.focus();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    for (let i = 0; i < keys; i++) {
      await page.keyboard.press(cycle[i % cycle.length]);
      await page.waitForFunction((n) => window.__took.length >= n, i + 1);
    }
    return (await page.evaluate(() => window.__took)).slice(cycle.length).sort((x, y) => x - y);
  };
  // The same keys into a bare field on the same page: what the browser's frames cost without the grid.
  await page.evaluate(() => {
    const bare = document.createElement('input');
    bare.id = 'bench-bare';
    document.querySelector('[data-slot="wizard-grid"]').prepend(bare);
  });
  const bare = await measure(page.locator('#bench-bare'));
  const took = await measure(grid.locator('[data-slot="wizard-row"]').nth(Math.floor(rowCount / 2)).locator('[data-field="weightGrams"]'));
  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`wizard grid of ${rowCount} rows, ${took.length} keystrokes in a weight cell:`);
  console.log(`  keydown → painted: p50 ${ms(pct(took, 50))}, p95 ${ms(pct(took, 95))}, max ${ms(took.at(-1))} (goal p95 < 16 ms: ${pct(took, 95) < 16 ? 'met' : 'NOT met'})`);
  console.log(`  a bare field on the same page: p50 ${ms(pct(bare, 50))}, p95 ${ms(pct(bare, 95))}; the grid's own part at p95: ${ms(pct(took, 95) - pct(bare, 95))}`);
  await context.close();
} finally {
  await browser.close();
  await Promise.all([served.close(), backend.stop()]);
}
