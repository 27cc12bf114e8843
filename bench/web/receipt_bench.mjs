// A receipt of 20 transactions of an account, composed and rendered in Chromium (production build):
// to ESC/POS bytes and to the SVG drawing of the preview; median, p95 and max of N runs after a
// warm-up. Goal: under 50 ms each.
// Run from the repository: node bench/web/receipt_bench.mjs [--runs 200]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from '../../web/node_modules/vite/dist/node/index.js';
import { launch_chromium, open_context } from '../../web/e2e/lib/interface.mjs';
import { leaveOutReceiptRendererExtras } from '../../web/scripts/receipt-renderer-extras.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg('runs', '200'));
const GOAL_MS = 50;
const root = fileURLToPath(new URL('./receipt/', import.meta.url));
const outDir = mkdtempSync(join(tmpdir(), 'receipt-bench-'));

await build({ root, configFile: false, logLevel: 'error', plugins: [leaveOutReceiptRendererExtras()], build: { outDir, emptyOutDir: true, target: 'es2022' } });
const server = await preview({ root, configFile: false, logLevel: 'error', build: { outDir }, preview: { port: 0, host: '127.0.0.1' } });
const browser = await launch_chromium();
try {
  const { context, page, errors } = await open_context(browser, { clock: false });
  page.on('console', (m) => m.type() === 'error' && console.error(m.text()));
  await page.goto(server.resolvedUrls.local[0]);
  await page.waitForFunction(() => typeof window.__receiptBench === 'function', null, { timeout: 10_000 }).catch((e) => {
    throw new Error(`the bench page did not start: ${errors.join('; ') || e.message}`);
  });
  await page.evaluate(() => window.__receiptBench(20));
  const result = await page.evaluate((n) => window.__receiptBench(n), runs);
  const show = (name, xs) => {
    const t = [...xs].sort((a, b) => a - b);
    const p = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))].toFixed(2);
    console.log(`  ${name.padEnd(24)} median ${p(0.5)} ms, p95 ${p(0.95)} ms, max ${t.at(-1).toFixed(2)} ms; goal under ${GOAL_MS} ms: ${t[Math.floor(0.95 * t.length)] < GOAL_MS ? 'met' : 'NOT met'}`);
  };
  console.log(`20-transaction receipt, ${runs} runs (${result.size.bytes} bytes, ${result.size.svg} characters of SVG):`);
  show('compose + ESC/POS bytes', result.bytes);
  show('compose + SVG drawing', result.svg);
  await context.close();
} finally {
  await browser.close();
  await server.close();
  rmSync(outDir, { recursive: true, force: true });
}
