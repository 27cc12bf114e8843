// `npm run test:page [-- files…]`: every page-test file (e2e/**/*.test.mjs, or the files named)
// under `node --test`, sharing one directory of builds (lib/builds.mjs) that lives as long as the
// run. Parameters (environment): VOST_PAGE_JOBS (files at once; default half the processors, each
// file runs a Chromium and, most of them, a PostgreSQL and the service).
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { testTimeout } from './lib/interface.mjs';

const web = fileURLToPath(new URL('..', import.meta.url));
const e2e = join(web, 'e2e');
const helpers = new Set(['lib', 'kit']);

const named = process.argv.slice(2);
const files = named.length
  ? named
  : readdirSync(e2e, { recursive: true })
      .filter((f) => f.endsWith('.test.mjs') && !helpers.has(f.split('/')[0]))
      .sort()
      .map((f) => relative(web, join(e2e, f)));
const jobs = Number(process.env.VOST_PAGE_JOBS) || Math.max(1, Math.floor(availableParallelism() / 2));
const builds = mkdtempSync(join(tmpdir(), 'vost-page-builds-'));

const child = spawn(process.execPath, ['--test', `--test-concurrency=${jobs}`, `--test-timeout=${testTimeout}`, ...files], {
  cwd: web,
  stdio: 'inherit',
  env: { ...process.env, VOST_PAGE_BUILDS: builds },
});
const stop = (signal) => child.kill(signal);
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
child.on('exit', (code, signal) => {
  rmSync(builds, { recursive: true, force: true });
  process.exitCode = code ?? (signal ? 1 : 0);
});
