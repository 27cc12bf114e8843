// From a change in one session to the refetch it causes in another, through the service's event
// fan-out (PostgreSQL NOTIFY), the stream, and the interface's 80 ms tag batch: session A marks
// the notifications read; the clock stops when session B's page in Chromium sends its GET of the
// notification list. 49 more sessions of the company stream at the same time (50 in all).
// Goal: p99 under 300 ms. Run from the repository:
//   node bench/web/event_fanout_bench.mjs [--runs 100] [--streams 49]
import { backend_available, persisted_auth, seed_company, sign_in, start_backend } from '../../web/e2e/lib/backend.mjs';
import { launch_chromium, open_context, serve_interface } from '../../web/e2e/lib/interface.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg('runs', '100'));
const others = Number(arg('streams', '49'));
if (!backend_available()) {
  console.log('event fan-out bench: skipped (no built brenvika-api, or not root)');
  process.exit(0);
}

const persisted = (fields) =>
  JSON.stringify({ ...Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)])), _persist: '{"version":-1,"rehydrated":true}' });
const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

const served = await serve_interface('online');
const backend = await start_backend({ origins: [served.origin] });
const browser = await launch_chromium();
const streams = [];
try {
  const company = await seed_company(backend);
  const owner = company.users.OWNER.username;
  // The other sessions: each reads its stream and drops what comes.
  for (let i = 0; i < others; i++) {
    const session = await sign_in(backend, owner);
    const controller = new AbortController();
    const response = await fetch(`${backend.apiUrl}/notifications/stream`, {
      headers: { Accept: 'text/event-stream', Authorization: `Bearer ${session.token}` },
      signal: controller.signal,
    });
    const reader = response.body.getReader();
    (async () => {
      for (;;) if ((await reader.read().catch(() => ({ done: true }))).done) break;
    })();
    streams.push(controller);
  }
  const a = await sign_in(backend, owner);
  const b = await sign_in(backend, owner);
  const { context, page } = await open_context(browser, {
    clock: false,
    init: [[(s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, {
      vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: backend.apiUrl }),
      'persist:settings': persisted({ locale: 'tr' }),
      'persist:auth': persisted_auth(b),
    }]],
  });
  await page.goto(`${served.origin}/#/`);
  await page.locator('[data-screen]').first().waitFor({ state: 'attached' });
  await page.waitForTimeout(2000);

  const took = [];
  for (let i = 0; i < runs; i++) {
    const refetch = page.waitForRequest((r) => r.method() === 'GET' && /\/notifications(\?|$)/.test(r.url()));
    const started = performance.now();
    const r = await fetch(`${backend.apiUrl}/notifications/read-all`, { method: 'POST', headers: { Authorization: `Bearer ${a.token}` } });
    if (r.status !== 204) throw new Error(`read-all: ${r.status}`);
    await refetch;
    took.push(performance.now() - started);
    // Past the batch window and the refetch, before the next change.
    await page.waitForTimeout(250);
  }
  took.sort((x, y) => x - y);
  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`event fan-out, ${runs} changes, ${others + 1} sessions streaming (80 ms batch included):`);
  console.log(`  change in A → refetch request in B: p50 ${ms(pct(took, 50))}, p99 ${ms(pct(took, 99))}, max ${ms(took.at(-1))} (goal p99 < 300 ms: ${pct(took, 99) < 300 ? 'met' : 'NOT met'})`);
  await context.close();
} finally {
  for (const c of streams) c.abort();
  await browser.close();
  await Promise.all([served.close(), backend.stop()]);
}
