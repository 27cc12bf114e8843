// The Google sign-in hand-off in the real program under Xvfb: the page starts it, a scripted
// browser (BROWSER) comes back to the loopback port, and the page hears the one outcome.
import { readFileSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const home = makeHome('vost-login-');
const fakeBrowser = fileURLToPath(new URL('../data/links/fake-browser', import.meta.url));
const planFile = join(home, 'plan.json');
const browserLog = join(home, 'browser.log');
const giveUpMs = 1500;
const stateMessage = 'Google yanıtı doğrulanamadı (state eşleşmedi). Güvenlik gereği giriş iptal edildi.';

const driver = await Driver.start({
  env: appEnv(home, {
    BROWSER: fakeBrowser,
    FAKE_BROWSER_PLAN_FILE: planFile,
    FAKE_BROWSER_LOG: browserLog,
    // The five-minute give-up, shortened for the test.
    VOST_TEST_GOOGLE_LOGIN_DEADLINE_MS: String(giveUpMs),
  }),
});

// Starts a sign-in with the browser following `plan`; what the command answered, the outcome
// event and what the browser saw.
async function signIn(plan) {
  writeFileSync(planFile, JSON.stringify(plan));
  if (existsSync(browserLog)) rmSync(browserLog);
  const r = await driver.executeAsync(`
    let settle;
    const outcome = new Promise((resolve) => { settle = resolve; });
    const off = await Promise.all([
      window.vostHost.listen('google-login-success', (e) => settle({ event: 'success', payload: e.payload })),
      window.vostHost.listen('google-login-error', (e) => settle({ event: 'error', payload: e.payload })),
    ]);
    const started = await window.vostHost.invoke('start_google_id_login');
    const result = await outcome;
    await new Promise((r) => setTimeout(r, 300));  // a second event would arrive here
    off.forEach((unlisten) => unlisten());
    return { started, ...result };`);
  assert(r.ok, JSON.stringify(r));
  const seen = readFileSync(browserLog, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  const answers = seen.slice(1).map((s) => Buffer.from(s.answer, 'base64').toString('utf8'));
  return { ...r.value, address: seen[0].address, answers };
}

let failed = 0;
try {
  await driver.newSession(binary);
  await driver.waitFor('return document.readyState === "complete" && !!window.vostHost');
  failed += await runSteps('google sign-in', [
    ['the redirect reaches the page after a stray request', async () => {
      const r = await signIn(['/favicon.ico', '/oauth2callback?state={state}&code=4%2F0AbCd&scope=email']);
      assertEqual(r.started, true);
      assertEqual(r.event, 'success');
      const port = Number(/127\.0\.0\.1%3A(\d+)%2F/.exec(r.address)[1]);
      assertEqual(Object.keys(r.payload), ['code', 'code_verifier', 'redirect_uri']);
      assertEqual(r.payload.code, '4/0AbCd');
      assertEqual(r.payload.redirect_uri, `http://127.0.0.1:${port}/oauth2callback`);
      assert(/^[0-9a-f]{64}$/.test(r.payload.code_verifier), r.payload.code_verifier);
      assert(r.address.startsWith('https://accounts.google.com/o/oauth2/v2/auth?client_id='), r.address);
      assert(r.address.includes('&scope=openid%20email%20profile&'), r.address);
      assert(r.answers[0].startsWith('HTTP/1.1 204 No Content\r\n'), r.answers[0]);
      assert(r.answers[1].startsWith('HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n'), r.answers[1]);
      assert(r.answers[1].includes("Brenvika'a giriş yapıldı"), r.answers[1]);
    }],
    ['a wrong state ends the sign-in and the code goes nowhere', async () => {
      const r = await signIn(['/oauth2callback?code=stolen&state=forged']);
      assertEqual(r.event, 'error');
      assertEqual(r.payload, { message: stateMessage });
      assert(r.answers[0].endsWith('\r\n\r\nGecersiz istek.'), r.answers[0]);
    }],
    ['cancelling at the provider is said so', async () => {
      const r = await signIn(['/oauth2callback?error=access_denied&state={state}']);
      assertEqual(r.payload, { message: 'Google girişi iptal edildi.' });
      assert(r.answers[0].includes('Giriş tamamlanmadı'), r.answers[0]);
    }],
    ['nobody coming back gives up after the time limit', async () => {
      const started = Date.now();
      const r = await signIn([]);
      assertEqual(r.payload, { message: 'Google girişi zaman aşımına uğradı (5 dk). Lütfen yeniden deneyin.' });
      assert(Date.now() - started >= giveUpMs, `ended after ${Date.now() - started} ms`);
    }],
  ]);
} finally {
  await driver.stop();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
