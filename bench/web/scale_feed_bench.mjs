// A scale sending 20 readings a second to the scale tool in Chromium (production build, fake
// desktop host, signed in against the real service):
//  - event → figure: from the host's "scale-weight" event to the tool's figure showing the new
//    value (the DOM change) and to the next painted frame after it; p50, p99 and max;
//  - React commits the identical readings cause (goal 0): an unchanged reading keeps its stored
//    object, so nothing in the page should render again. The page commits now and then by itself
//    (refetches, the clock of the header), so the count of an equally long quiet phase without
//    readings is taken off.
// Run from the repository: node bench/web/scale_feed_bench.mjs [--seconds 20]
import { fake_host_script, QUIET_HOST } from '../../web/e2e/lib/fakeHost.mjs';
import { backend_available, persisted_auth, seed_company, start_backend } from '../../web/e2e/lib/backend.mjs';
import { launch_chromium, open_context, serve_interface } from '../../web/e2e/lib/interface.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const seconds = Number(arg('seconds', '20'));
const FRAME_MS = 50;
if (!backend_available()) {
  console.log('scale feed bench: skipped (no built brenvika-api, or not root)');
  process.exit(0);
}

const scale = {
  id: 's1', name: 'Tezgâh', transport: { type: 'serial', port: '/dev/ttyUSB0', settings: { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 } },
  protocol: 'generic-ascii', defaultUnit: 'g', stability: { samples: 5, toleranceUg: 2000 }, autoConnect: true,
};
const host = {
  ...QUIET_HOST,
  get_scale_overview: { value: { settings: { scales: [scale], activeId: 's1', autoFill: true, activeProbe: false, staleAfterMs: 3000 }, protocols: [], statuses: { s1: { status: 'connected' } } } },
};
const persisted = (fields) =>
  JSON.stringify({ ...Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)])), _persist: '{"version":-1,"rehydrated":true}' });

// Counts React's commits through the hook React reports every commit to (also in production).
function count_commits() {
  window.__commits = 0;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject(renderer) {
      this.renderers.set(this.renderers.size + 1, renderer);
      return this.renderers.size;
    },
    onCommitFiberRoot() {
      window.__commits += 1;
    },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    checkDCE() {},
  };
}

const pct = (xs, p) => xs[Math.min(xs.length - 1, Math.floor((p / 100) * xs.length))];
const line = (name, xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `${name}: p50 ${pct(s, 50).toFixed(2)} ms, p99 ${pct(s, 99).toFixed(2)} ms, max ${s.at(-1).toFixed(2)} ms (${s.length} readings)`;
};

const served = await serve_interface('online');
const backend = await start_backend({ origins: [served.origin] });
const browser = await launch_chromium();
try {
  const company = await seed_company(backend);
  const storage = {
    vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: backend.apiUrl }),
    'persist:settings': persisted({ locale: 'tr' }),
    'persist:auth': persisted_auth(company.sessions.OWNER),
    // The tools page's tour would cover the tabs.
    'persist:onboarding': JSON.stringify({ seenTours: JSON.stringify(['tools']), _persist: JSON.stringify({ version: -1, rehydrated: true }) }),
  };
  const { context, page } = await open_context(browser, {
    clock: false,
    init: [[count_commits], [fake_host_script, { answers: host }], [(s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, storage]],
  });
  await page.goto(`${served.origin}/#/tools`);
  await page.getByRole('tab', { name: 'Canlı Terazi' }).click();
  await page.locator('[data-slot="scale-tool"]').waitFor();
  await page.waitForTimeout(1000);

  // Changing readings: each one a new figure, 20 a second.
  const timings = await page.evaluate(async ({ frames, frameMs }) => {
    const weight = (ug) => ({ micrograms: ug, decimals: 2, unit: 'g', stable: true, status: 'ok', raw: '', at: '' });
    const out = { dom: [], paint: [], commits: window.__commits };
    const shown = (text) =>
      new Promise((resolve) => {
        const check = () => document.querySelector('[data-slot="live-weight-value"]')?.textContent === text;
        if (check()) return resolve(performance.now());
        const observer = new MutationObserver(() => {
          if (!check()) return;
          observer.disconnect();
          resolve(performance.now());
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      });
    for (let i = 0; i < frames; i++) {
      const grams = 10 + i * 0.01;
      const text = grams.toFixed(2).replace('.', ',');
      const started = performance.now();
      const dom = shown(text);
      window.__vostFake.emit('scale-weight', { scaleId: 's1', weight: weight(Math.round(grams * 1e6)) });
      const at = await dom;
      const painted = await new Promise((r) => requestAnimationFrame(() => r(performance.now())));
      out.dom.push(at - started);
      out.paint.push(painted - started);
      await new Promise((r) => setTimeout(r, Math.max(0, frameMs - (performance.now() - started))));
    }
    out.commits = window.__commits - out.commits;
    return out;
  }, { frames: seconds * (1000 / FRAME_MS), frameMs: FRAME_MS });

  // Identical readings for the same time: count what React commits meanwhile.
  const identical = await page.evaluate(async ({ frames, frameMs }) => {
    const weight = { micrograms: 12_345_000, decimals: 2, unit: 'g', stable: true, status: 'ok', raw: 'ST,+12.345 g', at: '' };
    window.__vostFake.emit('scale-weight', { scaleId: 's1', weight });
    await new Promise((r) => setTimeout(r, 300));
    const before = window.__commits;
    for (let i = 0; i < frames; i++) {
      // A new object each time, with a new time stamp, as the host sends them.
      window.__vostFake.emit('scale-weight', { scaleId: 's1', weight: { ...weight, at: new Date().toISOString() } });
      await new Promise((r) => setTimeout(r, frameMs));
    }
    return { commits: window.__commits - before, frames };
  }, { frames: seconds * (1000 / FRAME_MS), frameMs: FRAME_MS });

  // The same time without readings: what the page commits by itself.
  const quiet = await page.evaluate(async (ms) => {
    const before = window.__commits;
    await new Promise((r) => setTimeout(r, ms));
    return window.__commits - before;
  }, seconds * 1000);
  const caused = Math.max(0, identical.commits - quiet);

  console.log(`scale feed, ${1000 / FRAME_MS} readings a second for ${seconds} s each phase:`);
  console.log(`  ${line('event → figure in the DOM', timings.dom)}`);
  console.log(`  ${line('event → next painted frame', timings.paint)}`);
  console.log(`  React commits during ${timings.dom.length} changing readings: ${timings.commits} (the counter at work)`);
  console.log(`  React commits during ${identical.frames} identical readings: ${identical.commits}; in as long without readings: ${quiet}`);
  console.log(`  commits the identical readings caused: ${caused} (goal 0: ${caused === 0 ? 'met' : 'NOT met'})`);
  await context.close();
} finally {
  await browser.close();
  await Promise.all([served.close(), backend.stop()]);
}
