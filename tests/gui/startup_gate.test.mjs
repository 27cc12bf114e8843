// The standalone edition's start-up gate in the real window, against the host's own offline
// start (the app run as an unprivileged user, on the fixed ports 8893 and 8894): the gate shows
// its loading screen until the services are up, then the sign-in; when a port is held by another
// program the start fails and the window shows the failed stage, the first lines of the message
// and the log directory exactly as the host reports them.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import net from 'node:net';
import { Driver, appEnv, displayAccess, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const user = arg('user');
const artifacts = arg('artifacts', 'artifacts/gui');
const settleMs = Number(arg('settle-ms', '60000'));
mkdirSync(artifacts, { recursive: true });
if (user) execFileSync(join(dirname(new URL(import.meta.url).pathname), '../../scripts/ensure-test-user'), [user]);

const PG_PORT = 8893;
const API_PORT = 8894;
const STAGE_NAMES = { postgresql: 'Veritabanı (PostgreSQL)' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.setTimeout(400);
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
    socket.once('timeout', () => { socket.destroy(); resolve(false); });
  });
}

async function eventually(check, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`timed out: ${what}`);
}

// Every live process whose environment carries this HOME: the app and all it started.
function processesOf(home) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`HOME=${home}`)) continue;
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (stat[stat.lastIndexOf(')') + 2] !== 'Z') found.push(Number(pid));
    } catch {}
  }
  return found;
}

// One installation: a fresh HOME and the app started in it in offline mode.
async function launch(name) {
  const home = makeHome(`vost-gate-${name}-`, user ? { owner: user } : {});
  const env = appEnv(home, {
    VOST_APP_MODE: 'offline',
    DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent',
    ...(user ? displayAccess(home, user) : {}),
  });
  delete env.DATABASE_URL;
  const driver = await Driver.start({ env, user });
  await driver.newSession(binary);
  return { home, driver, driverPid: driver.child.pid };
}

async function finish({ home, driver, driverPid }) {
  // Quitting stops the services the app started; whatever a failed step left is killed.
  await Promise.race([
    driver.executeAsync('return await window.vostHost.invoke("quit_app");').catch(() => {}),
    sleep(2000),
  ]);
  await eventually(() => processesOf(home).every((p) => p === driverPid), 'the app and its services to end', 30000).catch(() => {});
  await driver.stop().catch(() => {});
  for (const pid of processesOf(home)) {
    try { process.kill(pid, 'SIGKILL'); } catch {}
  }
  await sleep(300);
  removeHome(home);
}

// The interface follows the system's language: it is set to Turkish for the texts checked here,
// once the interface has written its own settings (which would replace ours).
async function inTurkish(driver) {
  await driver.waitFor('return localStorage.getItem("persist:settings") !== null', { timeoutMs: 10000 });
  await sleep(300);
  await driver.execute(`localStorage.setItem('persist:settings', arguments[0]); location.reload();`, [
    JSON.stringify({ locale: '"tr"', _persist: '{"version":-1,"rehydrated":true}' }),
  ]);
  await driver.waitFor('return document.readyState === "complete" && document.documentElement.lang === "tr"');
}

const shownScreen = (driver) =>
  driver.execute(`
    const failed = document.querySelector('[data-slot=startup-screen][role=alert]');
    const loading = document.querySelector('[data-slot=startup-screen][aria-busy=true]');
    const screen = document.querySelector('[data-screen]');
    return {
      loading: loading !== null,
      screen: screen ? screen.dataset.screen : null,
      failed: failed && { title: failed.querySelector('h1').textContent, message: failed.querySelector('pre').textContent,
        logs: failed.querySelector('.bv-startup-logs')?.textContent ?? null },
    };`);

const invoke = (driver, cmd) => driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)});`);

async function settledState(driver) {
  let state = null;
  await eventually(async () => {
    const r = await invoke(driver, 'get_startup_state');
    state = r.ok && r.value.status !== 'pending' ? r.value : null;
    return state !== null;
  }, 'the start-up to settle', settleMs);
  return state;
}

await eventually(async () => !(await portOpen(PG_PORT)) && !(await portOpen(API_PORT)), `ports ${PG_PORT} and ${API_PORT} to be free`, 30000);

let failed = 0;

{
  const app = await launch('ready');
  try {
    failed += await runSteps('gate', [
      ['loading until the services are up, then the sign-in', async () => {
        // A first start creates the database cluster: the gate holds the interface meanwhile.
        await app.driver.waitFor('return document.querySelector("[data-slot=startup-screen], [data-screen]") !== null');
        const seen = [(await shownScreen(app.driver)).loading ? 'loading' : 'not loading'];
        await inTurkish(app.driver);
        await eventually(async () => {
          const s = await shownScreen(app.driver);
          seen.push(s.loading ? 'loading' : s.screen ?? (s.failed ? 'failed' : 'nothing'));
          return s.screen !== null || s.failed !== null;
        }, 'a screen behind the gate', settleMs);
        assertEqual(await settledState(app.driver), { status: 'ready' }, 'start-up state');
        assertEqual(seen.at(-1), 'login', `screens seen: ${[...new Set(seen)]}`);
        assertEqual(seen[0], 'loading', 'at the first load');
        assert(!seen.includes('failed') && !seen.slice(0, -1).includes('login'), `screens seen: ${[...new Set(seen)]}`);
        await app.driver.screenshot(join(artifacts, 'startup-gate-ready.png'));
      }],
    ]);
  } finally {
    await finish(app);
  }
}

// A port held by a program the app did not start: PostgreSQL's fails the database, the
// service's fails the service.
for (const [port, stage] of [[PG_PORT, 'postgresql'], [API_PORT, 'sidecar']]) {
  await eventually(async () => !(await portOpen(PG_PORT)) && !(await portOpen(API_PORT)), 'the ports to be free', 30000);
  const squatter = net.createServer((socket) => socket.destroy());
  await new Promise((resolve, reject) => squatter.once('error', reject).listen(port, '127.0.0.1', resolve));
  const app = await launch(stage);
  try {
    failed += await runSteps('gate', [
      [`port ${port} taken: the failed ${stage} stage, its message and the log directory`, async () => {
        await inTurkish(app.driver);
        const state = await settledState(app.driver);
        assertEqual([state.status, state.stage], ['error', stage], JSON.stringify(state));
        const logDir = await invoke(app.driver, 'get_log_dir');
        let shown = null;
        await eventually(async () => (shown = await shownScreen(app.driver)).failed !== null, 'the error screen', 10000);
        await app.driver.screenshot(join(artifacts, `startup-gate-${stage}.png`));
        assertEqual(shown.failed.title, `${STAGE_NAMES[stage] ?? 'API Servisi'} Başlatılamadı`, 'title');
        assertEqual(shown.failed.message, state.message.split('\n').slice(0, 6).join('\n'), 'message');
        assertEqual(shown.failed.logs, logDir.ok && logDir.value ? `Günlük dosyaları: ${logDir.value}` : null, 'log directory');
        assertEqual(shown.screen, null, 'a screen behind the gate');
      }],
    ]);
  } finally {
    await finish(app);
    await new Promise((resolve) => squatter.close(resolve));
  }
}

process.exit(failed ? 1 : 0);
