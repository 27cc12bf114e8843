// The account statement of 5,000 entries to its A4 PDF in Chromium (production build of a small
// page that makes it the way the reports screen does): the time to the finished file and the
// longest block of the page's thread meanwhile; median and max of N runs after a warm-up.
// Goal: the page never blocked for 100 ms or more.
// Run from the repository: node bench/web/statement_pdf_bench.mjs [--runs 3] [--entries 5000]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from '../../web/node_modules/vite/dist/node/index.js';
import { launch_chromium, open_context } from '../../web/e2e/lib/interface.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg('runs', '3'));
const entries = Number(arg('entries', '5000'));
const GOAL_MS = 100;
const root = fileURLToPath(new URL('./statement/', import.meta.url));
const publicDir = fileURLToPath(new URL('../../web/public/', import.meta.url));
const outDir = mkdtempSync(join(tmpdir(), 'statement-bench-'));

await build({ root, publicDir, configFile: false, logLevel: 'error', build: { outDir, emptyOutDir: true, target: 'es2022' } });
const server = await preview({ root, configFile: false, logLevel: 'error', build: { outDir }, preview: { port: 0, host: '127.0.0.1' } });
const browser = await launch_chromium();
try {
  const { context, page, errors } = await open_context(browser, { clock: false });
  page.on('console', (m) => m.type() === 'error' && console.error(m.text()));
  await page.goto(server.resolvedUrls.local[0]);
  await page.waitForFunction(() => typeof window.__statementBench === 'function', null, { timeout: 10_000 }).catch((e) => {
    throw new Error(`the bench page did not start: ${errors.join('; ') || e.message}`);
  });
  await page.evaluate(() => window.__statementBench(50));
  const results = [];
  for (let i = 0; i < runs; i++) results.push(await page.evaluate((n) => window.__statementBench(n), entries));
  const sorted = (xs) => [...xs].sort((a, b) => a - b);
  const total = sorted(results.map((r) => r.total));
  const longest = sorted(results.map((r) => r.longest));
  const median = (t) => t[Math.floor(t.length / 2)].toFixed(0);
  console.log(`statement of ${entries} entries to PDF, ${runs} runs (${(results[0].bytes / 1024).toFixed(0)} KiB):`);
  console.log(`  render time              median ${median(total)} ms, max ${total.at(-1).toFixed(0)} ms`);
  console.log(`  longest main-thread block median ${median(longest)} ms, max ${longest.at(-1).toFixed(0)} ms; goal under ${GOAL_MS} ms: ${longest.at(-1) < GOAL_MS ? 'met' : 'NOT met'}`);
  await context.close();
} finally {
  await browser.close();
  await server.close();
  rmSync(outDir, { recursive: true, force: true });
}
