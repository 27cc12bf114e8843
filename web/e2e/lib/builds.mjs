// Builds shared by every page-test file of one run. `npm run test:page` (e2e/run.mjs) names a
// directory in VOST_PAGE_BUILDS; the first file that asks for a build makes it there, under a lock,
// and every other file waits for it and serves the same files. A file run on its own (no
// VOST_PAGE_BUILDS) builds into a directory of its own, removed when it closes.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const shared = process.env.VOST_PAGE_BUILDS || null;
const WAIT_MS = Number(process.env.VOST_PAGE_BUILD_WAIT_MS ?? 300_000);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Vite reads the build settings from this process's environment: one build at a time here.
let queue = Promise.resolve();
function one_at_a_time(fn) {
  const next = queue.then(fn, fn);
  queue = next.catch(() => {});
  return next;
}

/** The directory name of a build: its kind and a digest of its settings. */
export function build_key(kind, settings = {}) {
  const sorted = Object.keys(settings).sort().map((k) => [k, String(settings[k])]);
  return `${kind}-${createHash('sha256').update(JSON.stringify(sorted)).digest('hex').slice(0, 12)}`;
}

/**
 * The output directory of the build `key`, made by `make(outDir)` unless this run already has it.
 * Resolves to { outDir, release() }; release() removes a private build and leaves a shared one.
 */
export async function cached_build(key, make) {
  if (!shared) {
    const outDir = mkdtempSync(join(tmpdir(), `vost-page-${key}-`));
    await one_at_a_time(() => make(outDir));
    return { outDir, release: () => rmSync(outDir, { recursive: true, force: true }) };
  }
  const outDir = join(shared, key);
  const done = join(shared, `${key}.done`);
  const failed = join(shared, `${key}.failed`);
  let mine = false;
  try {
    mkdirSync(join(shared, `${key}.lock`));
    mine = true;
  } catch (error) {
    if (error.code !== 'EEXIST') throw error;
  }
  if (mine) {
    try {
      await one_at_a_time(() => make(outDir));
      writeFileSync(done, '');
    } catch (error) {
      writeFileSync(failed, String(error?.stack ?? error));
      throw error;
    }
  } else {
    const deadline = Date.now() + WAIT_MS;
    while (!existsSync(done)) {
      if (existsSync(failed)) throw new Error(`build ${key} failed in another test file:\n${readFileSync(failed, 'utf8')}`);
      if (Date.now() > deadline) throw new Error(`build ${key} not ready after ${WAIT_MS} ms`);
      await sleep(100);
    }
  }
  return { outDir, release() {} };
}
