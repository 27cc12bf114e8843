// The standalone edition's start-up gate in the real window, against the host's own offline
// start: with port 8894 held by a program the host did not start, the start fails and the
// window shows the failed stage, the message and the log directory exactly as the host reports
// them; with --expect-ready (switched on once offline mode starts its services here) the gate
// lets the sign-in through.
import net from 'node:net';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const mode = arg('mode', 'offline');
const expectReady = process.argv.includes('--expect-ready');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
// Starting PostgreSQL and the service may take a while on a first start.
const SETTLE_MS = Number(arg('settle-ms', '90000'));

const STAGE_NAMES = { postgresql: 'Veritabanı (PostgreSQL)' };

// The interface follows the system's language: it is set to Turkish for the texts checked here.
async function inTurkish(driver) {
  // After the interface's own first write of its settings, which would replace ours.
  await driver.waitFor('return localStorage.getItem("persist:settings") !== null');
  await new Promise((r) => setTimeout(r, 300));
  await driver.execute(`localStorage.setItem('persist:settings', arguments[0]); location.reload();`, [
    JSON.stringify({ locale: '"tr"', _persist: '{"version":-1,"rehydrated":true}' }),
  ]);
}

async function settled(driver) {
  await driver.waitFor(
    'return document.querySelector("[data-slot=startup-screen][role=alert]") !== null || document.querySelector("[data-screen]") !== null',
    { timeoutMs: SETTLE_MS, intervalMs: 200 },
  );
}

const invoke = (driver, cmd) =>
  driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)});`);

async function run(name, steps, { holdApiPort = false } = {}) {
  const home = makeHome();
  let holder = null;
  if (holdApiPort) {
    holder = net.createServer((socket) => socket.destroy());
    await new Promise((resolve, reject) => holder.once('error', reject).listen(8894, '127.0.0.1', resolve));
  }
  const driver = await Driver.start({ env: appEnv(home, { VOST_APP_MODE: mode }) });
  try {
    await driver.newSession(binary);
    return await runSteps(name, steps(driver, home));
  } finally {
    await driver.stop();
    if (holder) await new Promise((resolve) => holder.close(resolve));
    removeHome(home);
  }
}

let failed = 0;
failed += await run('gate', (driver) => [
  ['a failed start shows the stage, the message and the log directory the host reports', async () => {
    await inTurkish(driver);
    await settled(driver);
    const state = await invoke(driver, 'get_startup_state');
    assert(state.ok && state.value.status === 'error', `start-up state: ${JSON.stringify(state)}`);
    const { stage, message } = state.value;
    const logDir = await invoke(driver, 'get_log_dir');
    const shown = await driver.execute(`
      const s = document.querySelector('[data-slot=startup-screen][role=alert]');
      return s && { title: s.querySelector('h1').textContent, message: s.querySelector('pre').textContent,
        logs: s.querySelector('.bv-startup-logs')?.textContent ?? null, routes: document.querySelectorAll('[data-screen]').length };`);
    await driver.screenshot(join(artifacts, 'startup-gate-failed.png'));
    assert(shown, 'no start-up error screen');
    assertEqual(shown.title, `${STAGE_NAMES[stage] ?? 'API Servisi'} Başlatılamadı`, 'title');
    assertEqual(shown.message, message.split('\n').slice(0, 6).join('\n'), 'message');
    assertEqual(shown.logs, logDir.ok && logDir.value ? `Günlük dosyaları: ${logDir.value}` : null, 'log directory');
    assertEqual(shown.routes, 0, 'screens behind the gate');
  }],
], { holdApiPort: true });

if (expectReady) {
  failed += await run('gate', (driver) => [
    ['a successful start lets the sign-in through', async () => {
      await inTurkish(driver);
      await settled(driver);
      const state = await invoke(driver, 'get_startup_state');
      assertEqual(state, { ok: true, value: { status: 'ready' } }, 'start-up state');
      assert(await driver.execute('return document.querySelector("[data-screen=login]") !== null'), 'no sign-in');
    }],
  ]);
} else {
  console.log('skip gate: a successful offline start (switch on with -DVOST_GUI_OFFLINE_READY=ON)');
}
process.exit(failed ? 1 : 0);
