// Measures the production build of the interface in Chromium:
//  - the initial transfer: every script and style sheet the page loads until the first screen,
//    each Brotli-compressed at the quality the host packs assets with (goal: under 350 KB);
//  - the lazily loaded chunks, which must not be part of it (the PDF renderer above all);
//  - the time from navigation to the first rendered route (median, min, max of N cold loads).
// Run from the repository: node bench/web/interface_bench.mjs [--runs 15]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { launch_chromium, open_context, serve_interface } from '../../web/e2e/lib/interface.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg('runs', '15'));
const GOAL_KB = 350;

const brotli = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY } }).length;
const kb = (n) => (n / 1024).toFixed(1);
const sorted = (xs) => [...xs].sort((a, b) => a - b);

const served = await serve_interface('online');
const browser = await launch_chromium();
try {
  const file = (path) => readFileSync(join(served.outDir, path.replace(/^\//, '')));
  const times = [];
  let initial = null;
  for (let i = 0; i < runs; i++) {
    const { context, page } = await open_context(browser, {
      clock: false,
      init: [[() => {
        // The moment a screen is first in the page, from the start of the navigation.
        new MutationObserver((_, observer) => {
          if (document.querySelector('[data-screen]')) {
            window.__firstRoute = performance.now();
            observer.disconnect();
          }
        }).observe(document, { childList: true, subtree: true });
      }]],
    });
    const requested = [];
    page.on('request', (r) => requested.push(new URL(r.url()).pathname));
    await page.goto(`${served.origin}/`);
    await page.waitForFunction(() => window.__firstRoute !== undefined);
    times.push(await page.evaluate(() => window.__firstRoute));
    if (!initial) initial = requested.filter((p) => /\.(js|css)$/.test(p));
    await context.close();
  }

  console.log('initial transfer (until the first screen; Brotli, max quality):');
  let total = 0;
  for (const path of initial) {
    const bytes = file(path);
    const size = brotli(bytes);
    total += size;
    console.log(`  ${path.padEnd(40)} ${kb(bytes.length).padStart(8)} KB raw ${kb(size).padStart(8)} KB br`);
  }
  const html = brotli(file('/index.html'));
  console.log(`  ${'/index.html'.padEnd(40)} ${kb(file('/index.html').length).padStart(8)} KB raw ${kb(html).padStart(8)} KB br`);
  console.log(`  scripts and styles: ${kb(total)} KB br (with the page ${kb(total + html)} KB); goal under ${GOAL_KB} KB: ${total + html < GOAL_KB * 1024 ? 'met' : 'NOT met'}`);

  console.log('lazy chunks (not loaded at start):');
  for (const name of readdirSync(join(served.outDir, 'assets')).filter((n) => n.endsWith('.js')).sort()) {
    const path = `/assets/${name}`;
    if (initial.includes(path)) continue;
    console.log(`  ${path.padEnd(40)} ${kb(brotli(file(path))).padStart(8)} KB br`);
  }

  const t = sorted(times);
  console.log(`navigation → first rendered route, ${runs} cold loads: median ${t[Math.floor(t.length / 2)].toFixed(0)} ms, min ${t[0].toFixed(0)} ms, max ${t.at(-1).toFixed(0)} ms`);
} finally {
  await browser.close();
  await served.close();
}
