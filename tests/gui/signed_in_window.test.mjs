// A screen's one check in the real window, as the screens write it: the program signed in with a
// session of the real service, on a route, in a language, talking to the service from its own
// origin, and a screenshot.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { backend_available, seed_company, start_backend } from '../../web/e2e/lib/backend.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';
import { open_signed_in_window } from './lib/signed_in_window.mjs';

const binary = arg('binary');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
if (!backend_available()) {
  console.log('skip signed_in_window: no built brenvika-api (or not root)');
  process.exit(0);
}

const backend = await start_backend();
let failed = 0;
let window;
try {
  const company = await seed_company(backend);
  window = await open_signed_in_window({
    binary, apiUrl: backend.apiUrl, session: company.sessions.OWNER, route: '/accounts', screen: 'accounts', language: 'en', artifacts,
  });
  failed += await runSteps('signed_in_window', [
    ['the route is shown in the language, signed in', async () => {
      assertEqual(await window.driver.execute('return document.querySelector("[data-slot=app-header] h1").textContent'), 'Current Accounts');
      assertEqual(await window.driver.execute('return document.documentElement.lang'), 'en');
    }],
    ['the window reaches the service with its session', async () => {
      const answer = await window.driver.executeAsync(`
        const { token } = JSON.parse(localStorage.getItem('persist:auth'));
        const response = await fetch(args[0] + '/auth/session', { headers: { Authorization: 'Bearer ' + JSON.parse(token) } });
        return response.status;`, [backend.apiUrl]);
      assertEqual(answer, { ok: true, value: 200 });
    }],
    ['another route, and a screenshot of it', async () => {
      await window.go('/workshops', 'workshops');
      const file = await window.screenshot('signed-in-workshops');
      // A window that drew nothing leaves the screen one or two colours.
      const colours = Number(execFileSync('identify', ['-format', '%k', file], { encoding: 'utf8' }));
      assert(colours > 16, `screenshot ${file} has ${colours} colours`);
    }],
  ]);
} finally {
  await window?.close();
  await backend.stop();
}
process.exit(failed ? 1 : 0);
