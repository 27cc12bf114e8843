// The application frame in the real window under Xvfb: a stored session survives a restart, and
// closing the window signs out, leaves no persist:auth behind and ends the program.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { appPid, ended, persistedSlice, requestClose, storedKeys, waitEnded, withChildren } from './lib/app.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const closeTool = arg('close-window');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
const home = makeHome();
const programName = binary.split('/').at(-1);

const SESSION = {
  token: 'gui-test-token',
  userId: 'u-1',
  name: 'Ayşe Yılmaz',
  role: 'OWNER',
  companyId: 'c-1',
  activeCompanyId: null,
};

const driver = await Driver.start({ env: appEnv(home) });
const screen = (name) => `return document.querySelector('[data-screen="${name}"]') !== null`;
// The close handler is installed right after the interface mounted, once the small window chunk
// has loaded; the page does not tell when, so the test gives it a second.
async function closeHandlerInstalled() {
  await driver.waitFor('return document.querySelector("[data-screen]") !== null');
  await new Promise((r) => setTimeout(r, 1000));
}

let failed = 0;
try {
  await driver.newSession(binary);
  failed += await runSteps('frame', [
    ['signed out, the interface shows the sign-in', async () => {
      await driver.waitFor(screen('login'));
      assertEqual(await driver.execute('return location.hash'), '#/login');
    }],
    ['a stored session is signed in again after a restart', async () => {
      // After the interface's own first write of the empty session, which would replace ours.
      await driver.waitFor('return localStorage.getItem("persist:auth") !== null');
      await new Promise((r) => setTimeout(r, 300));
      // Turkish whatever language the system has.
      const settings = { displayDensity: 'normal', statCardVariant: 'ledger', locale: 'tr', soundEnabled: true };
      // The signed-in layout asks the service for the preferences: a loopback port where nothing
      // listens, not the default service out on the net.
      const connection = JSON.stringify({ mode: 'lan_client', serverUrl: 'http://127.0.0.1:9/api/v1' });
      await driver.execute(`localStorage.setItem('persist:auth', arguments[0]);
        localStorage.setItem('persist:onboarding', arguments[1]);
        localStorage.setItem('persist:settings', arguments[2]);
        localStorage.setItem('vost_connection', arguments[3]);`,
        [persistedSlice(SESSION), persistedSlice({ seenTours: ['dashboard'] }), persistedSlice(settings), connection]);
      // Read back by a reload first: the web view writes local storage to disk a moment later.
      await driver.execute('location.reload()');
      await driver.waitFor(screen('dashboard'));
      await new Promise((r) => setTimeout(r, 1000));
      const processes = withChildren(await appPid(driver, programName));
      await driver.deleteSession();
      await waitEnded(processes);
      await driver.newSession(binary);
      await driver.waitFor(screen('dashboard'));
      assertEqual(await driver.execute('return document.querySelector("[data-slot=app-header] h1").textContent'), 'Ana Sayfa');
    }],
    ['closing the window signs out, removes persist:auth and ends the program', async () => {
      await closeHandlerInstalled();
      const pid = await appPid(driver, programName);
      const processes = withChildren(pid);
      await driver.screenshot(join(artifacts, 'frame-before-close.png'));
      await requestClose(closeTool, pid);
      await waitEnded(pid, { timeoutMs: 5000 });
      await driver.deleteSession();
      // What is on disk once the program and its web processes are gone.
      await waitEnded(processes);
      const keys = await storedKeys(home);
      assert(!keys.includes('persist:auth'), `persist:auth left on disk: ${keys}`);
      assert(keys.includes('persist:onboarding'), `persist:onboarding gone: ${keys}`);

      await driver.newSession(binary);
      await driver.waitFor(screen('login'));
      const onboarding = await driver.execute('return localStorage.getItem("persist:onboarding")');
      assert(/dashboard/.test(onboarding), `persist:onboarding: ${onboarding}`);
    }],
    ['without a signed-in user, closing still ends the program', async () => {
      await closeHandlerInstalled();
      const pid = await appPid(driver, programName);
      await requestClose(closeTool, pid);
      await waitEnded(pid);
      assert(ended(pid), 'still running');
    }],
  ]);
} finally {
  await driver.stop();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
