// The program under WebDriver: finding its process, asking its window to close, waiting for it
// to end, and seeding the page's local storage.
import { execFile } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function stat_of(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const close = text.lastIndexOf(')');
    const comm = text.slice(text.indexOf('(') + 1, close);
    const [state, ppid] = text.slice(close + 2).split(' ');
    return { comm, state, ppid: Number(ppid) };
  } catch {
    return null;
  }
}

/** The pid of the program that WebKitWebDriver started (a child of the driver process). */
export async function appPid(driver, name, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      const s = stat_of(entry);
      if (s && s.ppid === driver.child.pid && s.comm === name.slice(0, 15) && s.state !== 'Z') return Number(entry);
    }
    await sleep(50);
  }
  throw new Error(`no process ${name} under the driver`);
}

/** The program and its web processes (they outlive it by a second or two, holding its storage). */
export function withChildren(pid) {
  const children = readdirSync('/proc')
    .filter((e) => /^\d+$/.test(e))
    .filter((e) => stat_of(e)?.ppid === pid)
    .map(Number);
  return [pid, ...children];
}

/** Whether the process is gone (a zombie counts as gone: it has ended, its parent reaps it). */
export function ended(pid) {
  const s = stat_of(pid);
  return !existsSync(`/proc/${pid}`) || s === null || s.state === 'Z';
}

export async function waitEnded(pids, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (const pid of [pids].flat()) {
    while (!ended(pid)) {
      if (Date.now() > deadline) throw new Error(`process ${pid} still runs`);
      await sleep(50);
    }
  }
}

/** Sends the window manager's close request to the visible windows of `pid`. */
export async function requestClose(tool, pid) {
  await run(tool, [String(pid)], { timeout: 10000 });
}

/** The text redux-persist keeps for a slice: each field as JSON text. */
export function persistedSlice(fields) {
  const stored = Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)]));
  stored._persist = JSON.stringify({ version: -1, rehydrated: true });
  return JSON.stringify(stored);
}

/**
 * The keys the web view keeps on disk for the app's origin (read with sqlite3 while the program
 * and its web processes are not running).
 */
export async function storedKeys(home) {
  const dir = join(home, '.local', 'share');
  const { stdout: found } = await run('find', [dir, '-name', '*.localstorage', '-path', '*/localstorage/*']);
  const files = found.split('\n').filter(Boolean);
  if (files.length !== 1) throw new Error(`local storage files: ${JSON.stringify(files)}`);
  // Not read-only: a web process that did not close the database leaves its journal to recover,
  // as the next start would.
  const { stdout } = await run('sqlite3', ['-cmd', '.timeout 5000', files[0], 'SELECT key FROM ItemTable ORDER BY key']);
  return stdout.split('\n').filter(Boolean);
}
