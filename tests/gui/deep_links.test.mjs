// Deep links in the real program under Xvfb: a second launch hands its reset links to the running
// copy, xdg-open reaches the program through the registered desktop entry, and a link the program
// is started with waits for the interface.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const home = makeHome('vost-links-');
const env = appEnv(home);
const childEnv = { ...process.env, ...env };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let driver = await Driver.start({ env });
const invoke = (cmd, args) =>
  driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)}, ${args === undefined ? 'undefined' : JSON.stringify(args)});`);
const tokens = () => driver.execute('return window.__tokens');

// A second copy of the program, as a desktop would start it; its exit status and output.
function secondLaunch(args, timeout = 20000) {
  const started = Date.now();
  const run = spawnSync(binary, args, { env: childEnv, timeout, encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr, stdout: run.stdout, ms: Date.now() - started };
}

async function waitForTokens(expected) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    if (JSON.stringify(await tokens()) === JSON.stringify(expected)) return;
    await sleep(50);
  }
  assertEqual(await tokens(), expected, 'tokens seen by the page:');
}

async function startSession(args) {
  await driver.newSession(binary, args);
  await driver.waitFor('return document.readyState === "complete" && !!window.vostHost');
  await driver.executeAsync(`
    window.__tokens = [];
    await window.vostHost.listen('password-reset-token', (e) => window.__tokens.push(e.payload.token));`);
}

let failed = 0;
try {
  await startSession();
  failed += await runSteps('deep links', [
    ['a second launch hands its reset links over and ends', async () => {
      const run = secondLaunch(['brenvika://reset-password?token=a+b%2B', '--verbose',
        'BRENVIKA://reset-password?token=capitals', 'brenvika:///reset-password?token=second']);
      assertEqual(run.status, 0, `second copy (${run.stderr}):`);
      assert(run.stdout.includes('handed the launch over to the running copy'), run.stdout);
      await waitForTokens(['a b+', 'second']);
      assertEqual(await invoke('take_pending_reset_token'), { ok: true, value: 'second' });
      assertEqual(await invoke('take_pending_reset_token'), { ok: true, value: null });
    }],
    ['a link opened with xdg-open reaches the running program', async () => {
      // The program registers itself in the background once it runs.
      const entry = join(home, '.local/share/applications/vost-desktop-url-handler.desktop');
      const mimeapps = join(home, '.config/mimeapps.list');
      const registered = () => existsSync(mimeapps) &&
        readFileSync(mimeapps, 'utf8').includes('x-scheme-handler/brenvika=vost-desktop-url-handler.desktop');
      const deadline = Date.now() + 10000;
      while (!registered() && Date.now() < deadline) await sleep(50);
      assert(registered(), 'the scheme was not registered');
      assert(readFileSync(entry, 'utf8').includes(`Exec=${binary} %u`), readFileSync(entry, 'utf8'));
      const opened = spawnSync('xdg-open', ['brenvika://reset-password?token=from-xdg-open'], { env: childEnv, timeout: 20000 });
      assertEqual(opened.status, 0, 'xdg-open:');
      await waitForTokens(['a b+', 'second', 'from-xdg-open']);
    }],
    ['bad links change nothing', async () => {
      const run = secondLaunch(['brenvika://reset-password?token=%FF%FE', 'brenvika://reset password?token=x',
        'brenvika://reset-password?token=&token=late', 'brenvika://reset-password?token\u0001=x']);
      assertEqual(run.status, 0, run.stderr);
      await sleep(500);
      assertEqual(await tokens(), ['a b+', 'second', 'from-xdg-open']);
      assertEqual(await invoke('take_pending_reset_token'), { ok: true, value: 'from-xdg-open' });
    }],
    ['arguments too large to hand over are refused with a clear error', async () => {
      const huge = Array.from({ length: 12 }, (_, i) => `brenvika://reset-password?token=${i}${'x'.repeat(100000)}`);
      const run = secondLaunch(huge);
      assertEqual(run.status, 1, 'second copy:');
      assert(run.stderr.includes('the arguments are too large to hand to the running copy'), run.stderr);
      await sleep(300);
      assertEqual((await tokens()).length, 3);
    }],
    ['a link the program starts with waits for the interface', async () => {
      await driver.deleteSession();
      // The first copy gives up its socket as it ends.
      const socket = join(home, 'run', 'app.brenvika.desktop.sock');
      const deadline = Date.now() + 10000;
      while (existsSync(socket) && Date.now() < deadline) await sleep(50);
      assert(!existsSync(socket), 'the socket is still there');
      await startSession(['--automation', 'brenvika://reset-password?token=at-launch']);
      // The interface takes it once it runs and opens the new-password screen with it.
      await driver.waitFor('return location.hash === "#/reset-password?token=at-launch"');
      assertEqual(await invoke('take_pending_reset_token'), { ok: true, value: null });
    }],
  ]);
} finally {
  await driver.stop();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
