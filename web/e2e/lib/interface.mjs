// The built interface served on loopback, one build per edition, and Debian's Chromium driven
// through playwright-core. Parameters (environment): VOST_PAGE_PORT (0 = any free port),
// VOST_CHROMIUM (/usr/bin/chromium), VOST_TEST_TIMEOUT_MS (60000: one wait in a page).
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { build, preview } from 'vite';
import { build_key, cached_build } from './builds.mjs';

export const web = fileURLToPath(new URL('../..', import.meta.url));
/** How long one wait in a page (or Chromium's launch) may take. */
export const waitTimeout = Number(process.env.VOST_TEST_TIMEOUT_MS ?? 60_000);
/**
 * What a suite or a hook is given: node's test runner counts a suite's time as the sum of its
 * tests, and a machine busy with builds can make a whole file several times slower. A single test
 * is held to `testTimeout` by the runner (e2e/run.mjs).
 */
export const timeout = waitTimeout * 10;
export const testTimeout = waitTimeout * 3;
const chromiumPath = process.env.VOST_CHROMIUM ?? '/usr/bin/chromium';
const fixedPort = Number(process.env.VOST_PAGE_PORT ?? 0);

export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

/** Tests run in Istanbul time, starting at a fixed moment (the clock then runs on). */
export const TIME_ZONE = 'Europe/Istanbul';
export const START_TIME = new Date('2026-12-17T10:00:00+03:00');

/**
 * Serves the interface built as `edition` on 127.0.0.1. `env` adds build settings: VITE_* values
 * such as the vault discovery settings or the address of the service on this computer. Each
 * edition and settings pair is built once per run and shared by every file (lib/builds.mjs).
 */
export async function serve_interface(edition = 'online', { port = fixedPort, env = {} } = {}) {
  // The exchange's price stream stays on loopback (nothing listens there unless a test does).
  const settings = { VITE_PRICE_STREAM_URL: 'ws://127.0.0.1:9/stream', ...env, VITE_EDITION: edition };
  const { outDir, release } = await cached_build(build_key(`interface-${edition}`, settings), async (outDir) => {
    const before = Object.fromEntries(Object.keys(settings).map((k) => [k, process.env[k]]));
    Object.assign(process.env, settings);
    try {
      await build({ root: web, logLevel: 'error', build: { outDir, emptyOutDir: true } });
    } finally {
      for (const [k, v] of Object.entries(before)) {
        if (v === undefined) delete process.env[k];
        else process.env[k] = v;
      }
    }
  });
  const server = await preview({
    root: web,
    logLevel: 'error',
    build: { outDir },
    preview: { port, strictPort: port !== 0, host: '127.0.0.1' },
  });
  const origin = server.resolvedUrls.local[0].replace(/\/$/, '');
  return {
    edition,
    outDir,
    origin,
    async close() {
      await server.close();
      release();
    },
  };
}

export function launch_chromium() {
  return chromium.launch({ executablePath: chromiumPath, args: CHROMIUM_ARGS, timeout: waitTimeout });
}

/**
 * A fresh browser context in Istanbul time with the clock started at `clock` (true: START_TIME; a
 * Date or date text: that moment; false: the real time), and one page. `init` scripts run before
 * the page's own (the fake host goes there).
 */
export async function open_context(browser, { init = [], clock = true, ...options } = {}) {
  const context = await browser.newContext({ timezoneId: TIME_ZONE, locale: 'tr-TR', ...options });
  if (clock) await context.clock.install({ time: clock === true ? START_TIME : new Date(clock) });
  for (const [script, arg] of init) await context.addInitScript(script, arg);
  const page = await context.newPage();
  page.setDefaultTimeout(waitTimeout);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  return { context, page, errors };
}
