// The one check of a screen in the real window: the program started through WebKitWebDriver (the
// test itself runs under Xvfb, as every window test), signed in with a real session of the test
// service (web/e2e/lib/backend.mjs), on a route, in a language; then what the user sees, as a
// screenshot. The window's own clock cannot be set: checks here must not hang on the day.
import { join } from 'node:path';
import { ALL_TOURS, tours_seen } from '../../../web/e2e/lib/tours.mjs';
import { persistedSlice } from './app.mjs';
import { Driver, appEnv, makeHome, removeHome } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Opens the program `binary` signed in as `session` (a session of seed_company or sign_in) of the
 * service at `apiUrl`, showing `route` in `language`. Resolves to { driver, home, go(route, screen),
 * screenshot(name), close() }; `screen` (the route's data-screen) is waited for when given. `tours`:
 * the guided tours that count as seen (all by default: a tour's overlay would cover the screen).
 */
export async function open_signed_in_window({ binary, apiUrl, session, route = '/', screen, language = 'tr', tours = ALL_TOURS, artifacts }) {
  const home = makeHome();
  const driver = await Driver.start({ env: appEnv(home) });
  const go = async (to, name) => {
    await driver.execute('location.hash = arguments[0]', [to]);
    await driver.waitFor(`return location.hash === ${JSON.stringify(`#${to}`)} && document.querySelector(${JSON.stringify(name ? `[data-screen="${name}"]` : '[data-screen]')}) !== null`);
  };
  try {
    await driver.newSession(binary);
    // After the interface's own first write of its empty session, which would replace ours.
    await driver.waitFor('return localStorage.getItem("persist:auth") !== null');
    await sleep(300);
    const stored = {
      'persist:auth': persistedSlice({ activeCompanyId: null, ...session }),
      'persist:settings': persistedSlice({ locale: language }),
      vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: apiUrl }),
      ...tours_seen(...tours),
    };
    await driver.execute('for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);', [stored]);
    await driver.execute('location.reload()');
    await driver.waitFor('return document.querySelector("[data-slot=app-header]") !== null');
    await go(route, screen);
  } catch (error) {
    await driver.stop();
    removeHome(home);
    throw error;
  }
  return {
    driver,
    /** The program's home folder (its downloads folder is Downloads in it). */
    home,
    go,
    /** The screen as the X server shows it, in `artifacts`/<name>.png, once two frames are drawn. */
    async screenshot(name) {
      await driver.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
      const file = join(artifacts, `${name}.png`);
      await driver.screenshot(file);
      return file;
    },
    async close() {
      await driver.stop();
      removeHome(home);
    },
  };
}
