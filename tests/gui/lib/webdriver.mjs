// A small W3C WebDriver client for WebKitWebDriver driving the real window.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, lchownSync, mkdtempSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The numeric ids of a user of this machine.
export function userIds(name) {
  const id = (flag) => Number(execFileSync('id', [flag, name], { encoding: 'utf8' }).trim());
  return { uid: id('-u'), gid: id('-g') };
}

function chownTree(path, { uid, gid }) {
  lchownSync(path, uid, gid);
  for (const entry of readdirSync(path, { withFileTypes: true })) {
    const child = join(path, entry.name);
    if (entry.isDirectory()) chownTree(child, { uid, gid });
    else lchownSync(child, uid, gid);
  }
}

// A private HOME so the app's files of one test never meet another's; `owner` (a user name)
// makes it that user's, for an app run as that user.
export function makeHome(prefix = 'vost-gui-', { owner } = {}) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const sub of ['.local/share', '.local/state', '.cache', 'Downloads']) mkdirSync(join(home, sub), { recursive: true });
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  if (owner) chownTree(home, userIds(owner));
  return home;
}

// What a program run as `owner` needs to draw on this X display: a copy of the display's
// cookie in its HOME (the original sits in a folder only we can read).
export function displayAccess(home, owner) {
  const cookie = process.env.XAUTHORITY;
  if (!cookie) return {};
  const copy = join(home, '.Xauthority');
  copyFileSync(cookie, copy);
  chmodSync(copy, 0o600);
  const { uid, gid } = userIds(owner);
  lchownSync(copy, uid, gid);
  return { XAUTHORITY: copy };
}

export function removeHome(home) {
  // The web processes outlive the host for a moment and may still write their storage.
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

export class Driver {
  constructor(port, child) {
    this.base = `http://127.0.0.1:${port}`;
    this.child = child;
    this.sessionId = null;
  }

  // Starts WebKitWebDriver with `env` (which the app inherits) and waits until it answers.
  // `user`: run the driver, and so the app, as that user (its environment unchanged).
  // `capture`: collect the driver's and the app's output in `driver.output`.
  static async start({ env = {}, log = false, user, capture = false } = {}) {
    const port = await freePort();
    let command = '/usr/bin/WebKitWebDriver';
    let args = [`--port=${port}`];
    if (user) {
      const { uid, gid } = userIds(user);
      args = ['--reuid', String(uid), '--regid', String(gid), '--init-groups', '--', command, ...args];
      command = '/usr/bin/setpriv';
    }
    const out = capture ? 'pipe' : log ? 'inherit' : 'ignore';
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', out, out] });
    const driver = new Driver(port, child);
    driver.output = '';
    if (capture) {
      for (const stream of [child.stdout, child.stderr]) {
        stream.on('data', (d) => {
          driver.output += d;
          if (log) process.stdout.write(d);
        });
      }
    }
    for (let i = 0; i < 100; i++) {
      try {
        const res = await fetch(`${driver.base}/status`);
        if (res.ok) return driver;
      } catch {}
      await sleep(50);
    }
    child.kill('SIGKILL');
    throw new Error('WebKitWebDriver did not start');
  }

  async request(method, path, body) {
    const res = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) {
      const v = json.value || {};
      throw new Error(`${method} ${path}: ${v.error || res.status}: ${v.message || ''}`);
    }
    return json.value;
  }

  async newSession(binary, args = ['--automation']) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    this.sessionId = value.sessionId;
    return value;
  }

  s(path) {
    return `/session/${this.sessionId}${path}`;
  }

  execute(script, args = []) {
    return this.request('POST', this.s('/execute/sync'), { script, args });
  }

  // `script` is the body of an async function; its return value is the result.
  executeAsync(script, args = []) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${script} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message ? error.message : JSON.stringify(error)) }));`;
    return this.request('POST', this.s('/execute/async'), { script: wrapped, args });
  }

  url() {
    return this.request('GET', this.s('/url'));
  }

  navigate(url) {
    return this.request('POST', this.s('/url'), { url });
  }

  // WebKitGTK's WebDriver screenshot never answers under Xvfb here; the X server's own picture
  // of the screen is what a user would see anyway.
  async screenshot(file) {
    execFileSync('import', ['-window', 'root', file], { timeout: 10000 });
  }

  async waitFor(script, { timeoutMs = 10000, intervalMs = 50 } = {}) {
    const deadline = Date.now() + timeoutMs;
    let last;
    while (Date.now() < deadline) {
      try {
        last = await this.execute(script);
        if (last) return last;
      } catch (e) {
        last = e;
      }
      await sleep(intervalMs);
    }
    throw new Error(`timed out waiting for: ${script} (last: ${last})`);
  }

  async deleteSession() {
    if (!this.sessionId) return;
    try {
      await this.request('DELETE', this.s(''));
    } catch {}
    this.sessionId = null;
  }

  async stop() {
    await this.deleteSession();
    this.child.kill('SIGTERM');
    await new Promise((r) => (this.child.exitCode !== null ? r() : this.child.once('exit', r)));
  }
}

// Environment for the app under test: a private HOME and XDG dirs, test hooks, stable frames.
export function appEnv(home, extra = {}) {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_STATE_HOME: join(home, '.local/state'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    // The single-instance guard lives here: copies of other tests must not meet this one.
    XDG_RUNTIME_DIR: join(home, 'run'),
    VOST_TEST_HOOKS: '1',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    NO_AT_BRIDGE: '1',
    ...extra,
  };
}
