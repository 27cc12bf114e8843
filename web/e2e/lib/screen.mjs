// What a screen's page test starts from (see ../README.md): the interface built once for the run,
// the real service on a throwaway PostgreSQL with a company seeded through its own operations,
// Debian's Chromium, and pages already signed in as a role, on a route, in a language, at a moment
// that the browser and the service both take for "now" in the company's time zone.
import { after, before } from 'node:test';
import { API_EXE, backend_available, persisted_auth, seed_company, start_backend } from './backend.mjs';
import { QUIET_HOST, fake_host_script } from './fakeHost.mjs';
import { START_TIME, TIME_ZONE, launch_chromium, open_context, serve_interface, timeout } from './interface.mjs';
import { ALL_TOURS, tours_seen } from './tours.mjs';

export { START_TIME, TIME_ZONE, timeout, tours_seen };

/** The browser's locale for each language of the interface. */
const BROWSER_LOCALE = { tr: 'tr-TR', en: 'en-GB', az: 'az-AZ' };

const persisted_slice = (fields) =>
  JSON.stringify({ ...Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)])), _persist: '{"version":-1,"rehydrated":true}' });

/**
 * Adds the file's before and after hooks and returns the harness they fill in:
 * - `skip`: a reason when the service is not built (or not root), else false; pass it to describe.
 * - `origin`, `backend` (lib/backend.mjs), `browser`, `company` (seed_company: id, name, users and
 *   sessions by role).
 * - `open(role, options)`: a signed-in page, see below; `role` null for a signed-out one.
 * - `setNow(time)`: moves the service's "now" (the browser's clock is the page's own:
 *   `context.clock`).
 * `edition` and `env` choose the build, `standIns` the service's mail and Google stand-ins.
 */
export function screen_tests({ edition = 'online', env = {}, standIns = false } = {}) {
  const h = {
    skip: backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`,
    origin: null,
    backend: null,
    browser: null,
    company: null,
    setNow: (time) => h.backend.setNow(time),
    open: (role, options) => open_signed_in(h, role, options),
  };
  let served;
  before(async () => {
    if (h.skip) return;
    [served, h.browser] = await Promise.all([serve_interface(edition, { env }), launch_chromium()]);
    h.origin = served.origin;
    h.backend = await start_backend({ origins: [served.origin], standIns });
    h.company = await seed_company(h.backend);
  }, { timeout });
  after(async () => {
    await h.browser?.close();
    await Promise.all([served?.close(), h.backend?.stop()]);
  });
  return h;
}

/**
 * A fresh browser context and page of the harness's interface, signed in as `role` (a session of
 * `company`, by default the seeded one), showing `route` in `language` once its `[data-screen]`
 * is there. `now` is set in the service and installed as the browser's clock (both then run on).
 * `host`: the fake desktop host's answers (null: a plain browser); `tours`: the guided tours that
 * count as seen (by default all of them, so that no overlay covers a page a test did not open for
 * its tour); `stored`: more local storage; `init`: more init scripts. Resolves to { context, page, errors (page errors), missing (texts
 * the interface found no key for) }.
 */
async function open_signed_in(h, role, {
  route = '/',
  language = 'tr',
  now = START_TIME,
  company = h.company,
  host = QUIET_HOST,
  tours = ALL_TOURS,
  stored = {},
  init = [],
} = {}) {
  h.backend.setNow(now);
  const storage = {
    vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: h.backend.apiUrl }),
    'persist:settings': persisted_slice({ locale: language }),
    ...(role ? { 'persist:auth': persisted_auth(company.sessions[role]) } : {}),
    ...tours_seen(...tours),
    ...stored,
  };
  const scripts = [...init];
  if (host) scripts.push([fake_host_script, { answers: host }]);
  // Into local storage once, before the interface first starts; reloads keep what it made of it.
  scripts.push([(s) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
  }, storage]);
  const opened = await open_context(h.browser, { init: scripts, clock: now, locale: BROWSER_LOCALE[language] });
  opened.missing = [];
  opened.page.on('console', (m) => {
    if (m.text().startsWith('[i18n] missing')) opened.missing.push(m.text());
  });
  await opened.page.goto(`${h.origin}/#${route}`);
  await opened.page.locator('[data-screen]').first().waitFor({ state: 'attached' });
  return opened;
}
