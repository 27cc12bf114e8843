// Offline mode for real: the host started under Xvfb with VOST_APP_MODE=offline as an
// unprivileged user creates and starts its PostgreSQL cluster and the real brenvika-api on the
// fixed ports 8893 and 8894, the page signs in through the REST API, a service left by a killed
// host is replaced, failures are reported with their stage, and quitting leaves nothing running.
import { execFileSync } from 'node:child_process';
import { appendFileSync, copyFileSync, chmodSync, existsSync, lchownSync, mkdirSync, readFileSync, readdirSync, readlinkSync, realpathSync } from 'node:fs';
import { dirname, join } from 'node:path';
import net from 'node:net';
import { Driver, appEnv, displayAccess, makeHome, removeHome, userIds } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = realpathSync(arg('binary'));
const artifacts = arg('artifacts', 'artifacts/gui');
const user = arg('user', 'vosttest');
const readyTimeoutMs = Number(arg('ready-timeout-ms', '30000'));
const PG_PORT = 8893;
const API_PORT = 8894;
const API = `http://127.0.0.1:${API_PORT}/api/v1`;
mkdirSync(artifacts, { recursive: true });
execFileSync(join(dirname(new URL(import.meta.url).pathname), '../../scripts/ensure-test-user'), [user]);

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

async function eventually(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`timed out: ${what} (last: ${JSON.stringify(last)})`);
}

function readText(path) {
  try { return readFileSync(path, 'utf8'); } catch { return ''; }
}

// Every process whose environment carries this HOME: the app and all it started.
function processesOf(home) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const env = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
      if (!env.includes(`HOME=${home}`)) continue;
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (stat[stat.lastIndexOf(')') + 2] === 'Z') continue;
      let exe = '';
      try { exe = readlinkSync(`/proc/${pid}/exe`); } catch {}
      const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      found.push({ pid: Number(pid), exe, comm });
    } catch {}
  }
  return found;
}

function uidOf(pid) {
  return Number(/^Uid:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

// One installation (a HOME of the test user's) and the driver that starts the app in it.
class Install {
  constructor(name) {
    this.home = makeHome(`vost-offline-${name}-`, { owner: user });
    this.env = appEnv(this.home, {
      VOST_APP_MODE: 'offline',
      XDG_RUNTIME_DIR: join(this.home, 'runtime'),
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent',
      ...displayAccess(this.home, user),
    });
    delete this.env.DATABASE_URL;
  }

  async launch(program = binary, { waitForLoad = true } = {}) {
    if (!this.driver) this.driver = await Driver.start({ env: this.env, user, capture: true });
    await this.driver.newSession(program);
    if (waitForLoad) await this.driver.waitFor('return document.readyState === "complete"');
  }

  invoke(cmd, args) {
    return this.driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)}, ${args === undefined ? 'undefined' : JSON.stringify(args)});`);
  }

  async state() {
    const r = await this.invoke('get_startup_state');
    assert(r.ok, JSON.stringify(r));
    return r.value;
  }

  async settled() {
    return eventually(async () => {
      const s = await this.state();
      return s.status === 'pending' ? null : s;
    }, 'the start-up to settle', readyTimeoutMs);
  }

  async info() {
    const r = await this.invoke('get_db_connection_info');
    assert(r.ok, JSON.stringify(r));
    return r.value;
  }

  hostPids(program = binary) {
    return processesOf(this.home).filter((p) => p.exe === program).map((p) => p.pid);
  }

  // Processes of this installation other than the driver.
  leftovers() {
    return processesOf(this.home).filter((p) => p.pid !== this.driver?.child.pid && !/WebKitWebDriver|setpriv/.test(p.exe));
  }

  async quit() {
    const hosts = this.hostPids();
    // The app ends while the call is under way; the answer may never come.
    await Promise.race([this.invoke('quit_app', {}).catch(() => {}), sleep(2000)]);
    assert(hosts.length > 0, 'no host process to quit');
    await eventually(() => this.hostPids().length === 0, 'the host to exit', 30000);
    await this.driver.deleteSession();
  }

  async cleanup() {
    if (this.driver) await this.driver.stop().catch(() => {});
    // Whatever a failed step left behind is ours: the app's own children.
    for (const p of processesOf(this.home)) {
      try { process.kill(p.pid, 'SIGKILL'); } catch {}
    }
    await sleep(300);
    removeHome(this.home);
  }
}

async function fetchFromPage(install, method, path, body, token) {
  const r = await install.driver.executeAsync(`
    const [method, url, body, token] = args;
    const headers = { 'Content-Type': 'application/json', 'X-Client-Platform': 'desktop' };
    if (token) headers.Authorization = 'Bearer ' + token;
    const res = await fetch(url, { method, headers, body: body === null ? undefined : JSON.stringify(body) });
    return { status: res.status, body: await res.json() };`, [method, `${API}${path}`, body ?? null, token ?? null]);
  assert(r.ok, JSON.stringify(r));
  return r.value;
}

async function assertNothingRuns(install, what) {
  await eventually(() => install.leftovers().length === 0, `${what}: no process of the installation (${JSON.stringify(install.leftovers())})`);
  assert(!(await portOpen(PG_PORT)), `${what}: port ${PG_PORT} still answers`);
  assert(!(await portOpen(API_PORT)), `${what}: port ${API_PORT} still answers`);
}

// The fixed ports may still be held by a run that just ended.
await eventually(async () => !(await portOpen(PG_PORT)) && !(await portOpen(API_PORT)), `ports ${PG_PORT} and ${API_PORT} to be free`, 30000);

let failed = 0;
const main = new Install('main');
const password = 'Kasa#Anahtar9';
let apiPid = 0;
let dataDir = '';
try {
  failed += await runSteps('offline', [
    ['the first launch creates the cluster, starts the service and reaches ready', async () => {
      const started = Date.now();
      await main.launch();
      assertEqual(await main.settled(), { status: 'ready' });
      console.log(`     first launch to ready: ${Date.now() - started} ms (with the session)`);
      const info = await main.info();
      dataDir = dirname(info.data_dir);
      // Key order as the page sees it (the driver's own transport does not keep it).
      const keys = await main.driver.executeAsync('return Object.keys(await window.vostHost.invoke("get_db_connection_info"));');
      assertEqual(keys.value, ['host', 'port', 'user', 'database', 'config_file', 'data_dir', 'api_log', 'postgres_log']);
      assertEqual([info.host, info.port, info.user, info.database], ['127.0.0.1', 8893, 'vost', 'vost']);
      assert(info.data_dir.startsWith(main.home), info.data_dir);
      assert(existsSync(join(info.data_dir, 'PG_VERSION')), 'no cluster');
      apiPid = Number(readText(join(dataDir, 'api-sidecar.pid')));
      assertEqual(readText(join(dataDir, 'api-sidecar.pid')), `${apiPid}\n`);
      assertEqual(readText(`/proc/${apiPid}/comm`).trim(), 'brenvika-api');
      assertEqual(uidOf(apiPid), userIds(user).uid, 'the service runs as the user:');
      const log = readText(info.api_log);
      for (const line of ['=== Brenvika startup ===', 'Starting portable PostgreSQL on port 8893...', 'PostgreSQL ready. Connection: postgresql://vost:***@127.0.0.1:8893/vost', 'Starting API service on port 8894...', 'API service spawned successfully.', 'API is accepting connections (attempt ']) {
        assert(log.includes(`] [vost-desktop] ${line}`), `api.log lacks: ${line}\n${log}`);
      }
      await main.driver.screenshot(join(artifacts, 'offline.png'));
    }],
    ['the page registers a company and signs in through the REST API', async () => {
      const company = { company_name: 'Altın Kuyumculuk', owner_name: 'Ayşe Yılmaz', username: 'ayse', email: 'ayse@example.com', password, base_currency: 'TRY' };
      const reg = await fetchFromPage(main, 'POST', '/auth/register', company);
      assertEqual(reg.status, 201, JSON.stringify(reg.body));
      const login = await fetchFromPage(main, 'POST', '/auth/login', { username: 'ayse', password });
      assertEqual(login.status, 200, JSON.stringify(login.body));
      const me = await fetchFromPage(main, 'GET', '/auth/me', null, login.body.data.token);
      assertEqual(me.status, 200, JSON.stringify(me.body));
      assertEqual(me.body.data.username, 'ayse');
    }],
    ['a service left by a killed host is recognised and replaced', async () => {
      const [host] = main.hostPids();
      assert(host, 'no host process');
      // The driver goes first: ending a session, it would kill the app's whole process group,
      // the service among it, which a host that crashed on its own does not do.
      main.driver.child.kill('SIGKILL');
      main.driver = null;
      process.kill(host, 'SIGKILL');
      await eventually(() => main.hostPids().length === 0, 'the host to die');
      await sleep(500);
      assert(readText(`/proc/${apiPid}/comm`).trim() === 'brenvika-api', 'the old service did not outlive its host');
      await main.launch();
      assertEqual(await main.settled(), { status: 'ready' });
      const fresh = Number(readText(join(dataDir, 'api-sidecar.pid')));
      assert(fresh && fresh !== apiPid, `pid file still names ${fresh}`);
      await eventually(() => !existsSync(`/proc/${apiPid}`) || readText(`/proc/${apiPid}/stat`).includes(') Z'), 'the old service to end');
      assert(main.driver.output.includes(`[vost] stopping stale sidecar (pid ${apiPid}) on port 8894 before a verified start`), main.driver.output);
      assert(readText(join(dataDir, 'logs', 'postgres.log')).includes('reusing stale instance'), 'the running cluster was not reused');
      const login = await fetchFromPage(main, 'POST', '/auth/login', { username: 'ayse', password });
      assertEqual(login.status, 200, JSON.stringify(login.body));
    }],
    ['quitting stops the service and the cluster', async () => {
      await main.quit();
      await assertNothingRuns(main, 'after quit');
      assert(!existsSync(join(dataDir, 'api-sidecar.pid')), 'the pid file is left');
    }],
    ['a warm launch reaches ready again and a SIGTERM stops everything', async () => {
      const started = Date.now();
      await main.launch();
      assertEqual(await main.settled(), { status: 'ready' });
      console.log(`     warm launch to ready: ${Date.now() - started} ms (with the session)`);
      // Ended by a signal (logout, kill), the host still stops what it started.
      const [host] = main.hostPids();
      process.kill(host, 'SIGTERM');
      await eventually(() => main.hostPids().length === 0, 'the host to end on SIGTERM', 30000);
      await main.driver.deleteSession().catch(() => {});
      await assertNothingRuns(main, 'after SIGTERM');
    }],
  ]);
} finally {
  await main.cleanup();
}

const early = new Install('early');
try {
  failed += await runSteps('offline', [
    ['quitting while the start-up runs leaves nothing running', async () => {
      // A new cluster takes a while: the quit lands in the middle of the start.
      await early.launch(binary, { waitForLoad: false });
      assertEqual(await early.state(), { status: 'pending' });
      await early.quit();
      await assertNothingRuns(early, 'after an early quit');
    }],
  ]);
} finally {
  await early.cleanup();
}

const noCluster = new Install('pgfail');
const squatter = net.createServer((s) => s.destroy());
try {
  failed += await runSteps('offline', [
    ['a cluster that cannot start is a start-up error of stage postgresql', async () => {
      await new Promise((resolve, reject) => squatter.once('error', reject).listen(PG_PORT, '127.0.0.1', resolve));
      await noCluster.launch();
      const s = await noCluster.settled();
      assertEqual([s.status, s.stage], ['error', 'postgresql'], JSON.stringify(s));
      assert(s.message.startsWith('PostgreSQL failed to start (pg_ctl exit: 1). Check that port 8893 is free.'), s.message);
      assert(!(await portOpen(API_PORT)), 'the service was started');
      await noCluster.quit();
      squatter.close();
      await assertNothingRuns(noCluster, 'after the failed start');
    }],
  ]);
} finally {
  squatter.close();
  await noCluster.cleanup();
}

const altered = new Install('digest');
try {
  failed += await runSteps('offline', [
    ['a service whose digest does not match is a start-up error of stage sidecar', async () => {
      // The host looks for the service beside itself: a copy of the host beside a changed one.
      const bin = join(altered.home, 'bin');
      mkdirSync(bin);
      copyFileSync(binary, join(bin, 'vost-desktop'));
      copyFileSync(join(dirname(binary), 'brenvika-api'), join(bin, 'brenvika-api'));
      appendFileSync(join(bin, 'brenvika-api'), '\0');
      const { uid, gid } = userIds(user);
      for (const f of ['', 'vost-desktop', 'brenvika-api']) lchownSync(join(bin, f), uid, gid);
      chmodSync(join(bin, 'brenvika-api'), 0o755);
      const program = join(bin, 'vost-desktop');
      await altered.launch(program);
      const s = await altered.settled();
      assertEqual([s.status, s.stage], ['error', 'sidecar'], JSON.stringify(s));
      assertEqual(s.message, `API sidecar integrity check failed: ${join(bin, 'brenvika-api')} does not match the build-time hash. The installation is damaged or modified; reinstall Brenvika.`);
      assert(!(await portOpen(API_PORT)), 'the changed service was started');
      assert(await portOpen(PG_PORT), 'the cluster should run until the program ends');
      const hosts = altered.hostPids(program);
      await Promise.race([altered.invoke('quit_app', {}).catch(() => {}), sleep(2000)]);
      await eventually(() => hosts.every((pid) => !existsSync(`/proc/${pid}`)), 'the host to exit', 30000);
      await altered.driver.deleteSession();
      await assertNothingRuns(altered, 'after the refused service');
    }],
  ]);
} finally {
  await altered.cleanup();
}

process.exit(failed ? 1 : 0);
