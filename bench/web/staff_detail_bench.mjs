// A staff member with 5,000 advance entries: from the route change in a warm interface to the
// first page of the advance table on screen (the member and the entries asked for and drawn),
// against the real service and PostgreSQL. Each run opens a member of its own, so no run is
// served from the interface's cache. Goal: p95 under 300 ms. Run from the repository:
//   node bench/web/staff_detail_bench.mjs [--runs 20] [--entries 5000]
import { backend_available, persisted_auth, seed_company, start_backend } from '../../web/e2e/lib/backend.mjs';
import { launch_chromium, open_context, serve_interface } from '../../web/e2e/lib/interface.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg('runs', '20'));
const entries = Number(arg('entries', '5000'));
if (!backend_available()) {
  console.log('staff detail bench: skipped (no built brenvika-api, or not root)');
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
  const ids = [];
  for (let i = 0; i <= runs; i++) {
    const r = await fetch(`${backend.apiUrl}/personnel`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: `Ölçüm ${i}`, role: 'STAFF', weekly_salary_try: 5000 }),
    });
    if (r.status !== 201) throw new Error(`createPersonnel: ${r.status}`);
    ids.push((await r.json()).data.id);
  }
  // The entries are written straight into the table: 5,000 requests would measure nothing here.
  await backend.sql(
    `INSERT INTO personnel_advances (personnel_id, amount, type, notes, date)
     SELECT p.id, 10 + (g % 500), CASE WHEN g % 3 = 0 THEN 'DEDUCTION' ELSE 'ADVANCE' END,
            CASE WHEN g % 4 = 0 THEN 'Not ' || g END, DATE '2020-01-01' + (g % 2000)
     FROM personnel p, generate_series(1, ${entries}) g WHERE p.company_id = '${company.id}'`,
  );
  const { context, page } = await open_context(browser, {
    clock: false,
    init: [[(s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, {
      vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: backend.apiUrl }),
      'persist:settings': persisted({ locale: 'tr' }),
      'persist:auth': persisted_auth(session),
      'persist:onboarding': persisted({ seenTours: ['personnel'] }),
    }]],
  });
  await page.goto(`${served.origin}/#/personnel`);
  await page.locator('[data-screen="personnel"]').waitFor();

  const open = (id) =>
    page.evaluate(
      (target) =>
        new Promise((resolve) => {
          const started = performance.now();
          location.hash = `#/personnel/${target}`;
          const check = () => {
            if (document.querySelectorAll('[data-slot="advance-row"]').length === 12) resolve(performance.now() - started);
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      id,
    );
  const back = async () => {
    await page.evaluate(() => (location.hash = '#/personnel'));
    await page.locator('[data-screen="personnel"]').waitFor();
  };
  // The first opening warms the page's code, not the figure.
  await open(ids[0]);
  await back();
  const took = [];
  for (const id of ids.slice(1)) {
    took.push(await open(id));
    await back();
  }
  took.sort((x, y) => x - y);
  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`staff detail, ${runs} members with ${entries} entries each:`);
  console.log(`  route change → first page of 12 entries drawn: p50 ${ms(pct(took, 50))}, p95 ${ms(pct(took, 95))}, max ${ms(took.at(-1))} (goal p95 < 300 ms: ${pct(took, 95) < 300 ? 'met' : 'NOT met'})`);
  await context.close();
} finally {
  await browser.close();
  await Promise.all([served.close(), backend.stop()]);
}
