// Launch of the whole host in offline mode, as the unprivileged test user: from the exec of the
// program to "backend-ready" (the host's own log line when it sends the event), for a first run
// (a new cluster each time) and for warm starts (the cluster exists and is stopped).
// Goals: first run under 3.5 s, warm under 1 s. Uses the fixed ports 8893 and 8894.
// Run under Xvfb: xvfb-run -a node offline_launch_bench.mjs --host <vost-desktop> [--runs N]
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import net from 'node:net';
import { appEnv, displayAccess, makeHome, removeHome, userIds } from '../../tests/gui/lib/webdriver.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const host = arg('host');
const runs = Number(arg('runs', '5'));
const user = arg('user', 'vosttest');
const pgBin = arg('pg-bin', join(dirname(new URL(import.meta.url).pathname), '../../pgsql/linux/bin'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
execFileSync(join(dirname(new URL(import.meta.url).pathname), '../../scripts/ensure-test-user'), [user]);
const { uid, gid } = userIds(user);
const asUser = ['--reuid', String(uid), '--regid', String(gid), '--init-groups', '--'];

function portOpen(port) {
  return new Promise((resolve) => {
    const s = net.connect({ host: '127.0.0.1', port });
    s.setTimeout(300);
    s.once('connect', () => { s.destroy(); resolve(true); });
    s.once('error', () => resolve(false));
    s.once('timeout', () => { s.destroy(); resolve(false); });
  });
}

async function portsFree(limitMs) {
  const deadline = Date.now() + limitMs;
  while (Date.now() < deadline) {
    if (!(await portOpen(8893)) && !(await portOpen(8894))) return true;
    await sleep(100);
  }
  return false;
}

function newHome() {
  const home = makeHome('vost-launch-', { owner: user });
  const env = appEnv(home, {
    VOST_APP_MODE: 'offline',
    XDG_RUNTIME_DIR: join(home, 'runtime'),
    DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent',
    ...displayAccess(home, user),
  });
  delete env.VOST_TEST_HOOKS;
  delete env.DATABASE_URL;
  return { home, env, data: join(home, '.local/share/app.brenvika.desktop') };
}

// Milliseconds from exec to the host's "backend-ready" line; the host is then killed and its
// services stopped, so that the next start finds a stopped cluster.
async function launchOnce({ env, data }) {
  const t0 = performance.now();
  const child = spawn('/usr/bin/setpriv', [...asUser, host], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const ms = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no backend-ready:\n${out}`)), 60000);
    const seen = (d) => {
      out += d;
      if (/\[startup\] the API service (answers|did not answer)/.test(out)) {
        clearTimeout(timer);
        resolve(performance.now() - t0);
      } else if (/\[vost\] (PostgreSQL start|API sidecar) failed/.test(out)) {
        clearTimeout(timer);
        reject(new Error(out));
      }
    };
    child.stdout.on('data', seen);
    child.stderr.on('data', seen);
  });
  child.kill('SIGKILL');
  await new Promise((r) => (child.exitCode !== null || child.signalCode ? r() : child.once('exit', r)));
  const pid = Number(readFileSync(join(data, 'api-sidecar.pid'), 'utf8'));
  if (pid && readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'brenvika-api') process.kill(pid, 'SIGKILL');
  execFileSync('/usr/bin/setpriv', [...asUser, join(pgBin, 'pg_ctl'), 'stop', '-D', join(data, 'pgdata'), '-m', 'fast', '-w'], { stdio: 'ignore' });
  if (!(await portsFree(10000))) throw new Error('the services did not stop');
  return ms;
}

if (!(await portsFree(30000))) {
  console.log('offline launch: ports 8893/8894 are in use on this machine; not measured');
  process.exit(0);
}

const first = [];
for (let i = 0; i < runs; i++) {
  const install = newHome();
  try {
    first.push(await launchOnce(install));
  } finally {
    removeHome(install.home);
  }
}
const warm = [];
const install = newHome();
try {
  await launchOnce(install);
  for (let i = 0; i < runs; i++) warm.push(await launchOnce(install));
} finally {
  if (existsSync(install.home)) removeHome(install.home);
}
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms, max ${Math.max(...xs).toFixed(0)} ms (${xs.map((x) => x.toFixed(0)).join(', ')})`;
console.log(`offline launch, exec → backend-ready, first run (new cluster): ${fmt(first)}   goal < 3500 ms`);
console.log(`offline launch, exec → backend-ready, warm start:              ${fmt(warm)}   goal < 1000 ms`);
