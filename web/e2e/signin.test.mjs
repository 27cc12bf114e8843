// The screens before a session in Chromium, against the real brenvika-api and PostgreSQL with its
// mail and Google stand-ins: registration, sign-out and sign-in, the five-failure lock and the
// service's lock behind it, the reset by mailed code, reset links from the desktop host, Google
// sign-in through the host's events, the recovery code of the other editions, the e-mail
// verification veil, and every language without a missing text.
// Run from web/: node --test e2e/signin.test.mjs (parameters: see lib/interface.mjs, lib/backend.mjs)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { API_EXE, backend_available, persisted_auth, reserve_port, start_backend } from './lib/backend.mjs';
import { QUIET_HOST, fake_host_script } from './lib/fakeHost.mjs';
import { launch_chromium, open_context, serve_interface, testTimeout as timeout, waitTimeout } from './lib/interface.mjs';

const skip = backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`;
const PASSWORD = 'Kuyumcu!2026';
const NEW_PASSWORD = 'Yepyeni#Sifre7';

let online, standalone, browser, backend;

before(async () => {
  if (skip) return;
  // The standalone edition always talks to its built-in address: built here as the test's service.
  const apiPort = await reserve_port();
  [online, standalone] = await Promise.all([
    serve_interface('online'),
    serve_interface('standalone', { env: { VITE_API_URL: `http://127.0.0.1:${apiPort.port}/api/v1` } }),
  ]);
  browser = await launch_chromium();
  backend = await start_backend({ origins: [online.origin, standalone.origin], standIns: true, apiPort });
}, { timeout });

after(async () => {
  await browser?.close();
  await Promise.all([online?.close(), standalone?.close(), backend?.stop()]);
});

async function api(path, body, token) {
  const response = await fetch(`${backend.apiUrl}${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

/** A company registered through the service; its owner is signed in. */
async function registered(username) {
  const answer = await api('/auth/register', {
    company_name: `${username} Kuyumculuk`,
    owner_name: 'Ayşe Yılmaz',
    username,
    email: `${username}@example.com`,
    password: PASSWORD,
  });
  assert.equal(answer.status, 201, JSON.stringify(answer.body));
  return answer.body.data;
}

const mails_to = (address) => backend.mails().filter((m) => m.to === address);
const code_in = (mail) => /kodunuz: (\d{6})/.exec(mail.text)?.[1];
const reset_link_token = (mail) => /brenvika:\/\/reset-password\?token=([A-Za-z0-9_-]+)/.exec(mail.text)?.[1];
const verify_link = (mail) => /(http:\/\/127\.0\.0\.1:\d+\/api\/v1\/auth\/verify-email\?token=[A-Za-z0-9_-]+)/.exec(mail.text)?.[1];

/**
 * A page of `server` on `path`, with the fake desktop host (unless host is null) and the test's
 * service as the stored address; `stored` goes into local storage before the interface starts.
 * Collects the page's missing-text warnings.
 */
async function open_app(server, { path = '/login', host = QUIET_HOST, stored = {} } = {}) {
  const init = [];
  if (host) init.push([fake_host_script, { answers: host }]);
  init.push([
    (s) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
    },
    { vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: backend.apiUrl }), ...stored },
  ]);
  const opened = await open_context(browser, { init });
  // A step that hangs fails with its own message, well before the test's time is up.
  opened.page.setDefaultTimeout(waitTimeout / 4);
  opened.missing = [];
  opened.page.on('console', (m) => {
    if (m.text().startsWith('[i18n] missing')) opened.missing.push(m.text());
  });
  await opened.page.goto(`${server.origin}/#${path}`);
  return opened;
}

const at_screen = (page, name) => page.locator(`[data-screen="${name}"]`).waitFor({ state: 'attached' });
const route = (page) => page.evaluate(() => location.hash.replace(/^#/, '') || '/');
const field = (page, label) => page.getByLabel(label, { exact: true });
const button = (page, name) => page.getByRole('button', { name, exact: true });
const form_error = (page) => page.locator('[data-slot="auth-panel"] [data-slot="alert"]');
const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });
const focused_name = (page) => page.evaluate(() => document.activeElement?.getAttribute('name') ?? document.activeElement?.textContent);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__vostFake.emit(e, p), [event, payload]);
const host_calls = (page, cmd) => page.evaluate((c) => window.__vostFake.calls.filter((x) => x.cmd === c).length, cmd);

async function expect_text(locator, text) {
  await locator.filter({ hasText: text }).first().waitFor();
}

describe('sign-in screens', { skip }, () => {
  it('a company is registered in three steps, signed out and signed in again', { timeout }, async () => {
    await registered('alinmis');
    const { page, context, errors, missing } = await open_app(online, { path: '/setup' });
    await at_screen(page, 'setup');
    const panel = page.locator('[data-slot="auth-panel"]');
    assert.equal(await panel.locator('.bv-auth-eyebrow').textContent(), 'Adım 1 / 3');
    assert.equal(await panel.locator('h1').textContent(), 'Şirket bilgileri');
    assert.deepEqual(await page.locator('.bv-auth-steps li').evaluateAll((l) => l.map((e) => e.dataset.state)), ['current', 'upcoming', 'upcoming']);
    assert.equal(await focused_name(page), 'companyName');
    const next = button(page, 'Hesap Bilgilerine Geç');
    assert.equal(await next.isDisabled(), true);
    assert.equal(await button(page, 'Google ile Kayıt Ol').isDisabled(), true);
    await page.keyboard.type('Altın Kuyumculuk Ltd.');
    const currencies = await field(page, 'Para Birimi').locator('option').allTextContents();
    assert.deepEqual(currencies, ['TRY (₺)', 'USD', 'EUR', 'GBP', 'CHF', 'AUD', 'CAD', 'JPY', 'SAR', 'KWD', 'DKK', 'SEK', 'NOK', 'AZN']);
    await field(page, 'Para Birimi').selectOption('USD');
    await field(page, 'Şirket Resmi Adı').press('Enter');

    // Step 2: Enter walks the fields; warnings once something is typed.
    await expect_text(panel.locator('h1'), 'Yönetici hesabı');
    assert.equal(await focused_name(page), 'ownerName');
    assert.deepEqual(await page.locator('.bv-auth-steps li').evaluateAll((l) => l.map((e) => e.dataset.state)), ['complete', 'current', 'upcoming']);
    assert.equal(await page.locator('[data-slot="auth-message"]').count(), 0);
    await page.keyboard.type('A');
    await expect_text(page.locator('[data-slot="auth-message"]'), 'En az 2 karakter');
    await page.keyboard.type('yşe Yılmaz');
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'username');
    await page.keyboard.type('Alın.Mış_');
    assert.equal(await field(page, 'Kullanıcı Adı').inputValue(), 'AlnM');
    await field(page, 'Kullanıcı Adı').fill('');
    await page.keyboard.type('ALINMIS');
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'email');
    await page.keyboard.type('yeni');
    await expect_text(page.locator('[data-slot="auth-message"]'), 'Geçerli bir e-posta girin (ornek@firma.com)');
    await page.keyboard.type('@Example.com ');
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'password');
    await page.keyboard.type('kuyumcu');
    const strength = page.locator('[data-slot="password-strength"]');
    assert.equal(await strength.getAttribute('data-score'), '1');
    assert.equal(await strength.locator('.bv-strength-label').textContent(), 'Çok zayıf');
    await page.keyboard.type('!2026K');
    assert.equal(await strength.getAttribute('data-score'), '5');
    assert.equal(await strength.locator('.bv-strength-label').textContent(), 'Güçlü');
    assert.deepEqual(await strength.locator('li').allTextContents(), [
      'En az 8 karakter ✓', 'Bir büyük harf (A-Z) ✓', 'Bir küçük harf (a-z) ✓', 'Bir rakam (0-9) ✓', 'Bir özel karakter (!@#…) ✓',
    ]);
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'confirmPassword');
    await page.keyboard.type('kuyumcu!2026');
    await expect_text(page.locator('[data-slot="auth-message"][data-tone="error"]'), 'Şifreler eşleşmiyor');
    assert.equal(await button(page, 'İleri').isDisabled(), true);
    // One show/hide for both password fields.
    await page.getByRole('button', { name: 'Şifreyi göster' }).first().click();
    assert.deepEqual(await page.locator('input[name$="assword"]').evaluateAll((l) => l.map((e) => e.type)), ['text', 'text']);
    await field(page, 'Şifre Tekrar').fill('kuyumcu!2026K');
    await field(page, 'Şifre Tekrar').press('Enter');

    // Step 3: the summary, with the button in focus. The name is taken already.
    await expect_text(panel.locator('h1'), 'Kurulum özeti');
    assert.equal(await panel.locator('.bv-auth-description').textContent(), 'Lütfen bilgileri kontrol edin');
    assert.match(await page.locator('[data-slot="setup-summary"]').textContent(), /Altın Kuyumculuk Ltd\..*Ayşe Yılmaz.*@ALINMIS.*yeni@Example\.com.*USD/);
    assert.equal(await focused_name(page), 'Kurulumu Tamamla');
    await page.keyboard.press('Enter');
    await expect_text(panel.locator('h1'), 'Yönetici hesabı');
    await expect_text(page.locator('[data-slot="auth-message"][data-tone="error"]'), 'Bu kullanıcı adı zaten kullanımda.');
    assert.equal(await focused_name(page), 'username');
    await page.keyboard.type('2');
    assert.equal(await page.locator('[data-slot="auth-message"][data-tone="error"]').count(), 0);
    await button(page, 'İleri').click();
    await button(page, 'Kurulumu Tamamla').click();

    // Signed in as the owner of the new company; online, its address waits to be confirmed.
    await at_screen(page, 'dashboard');
    await toast(page, 'Sistem başarıyla kuruldu.').waitFor();
    const persisted = JSON.parse(await page.evaluate(() => localStorage.getItem('persist:auth')));
    assert.equal(JSON.parse(persisted.role), 'OWNER');
    assert.equal(JSON.parse(persisted.name), 'Ayşe Yılmaz');
    const me = await api('/auth/me', undefined, JSON.parse(persisted.token));
    assert.equal(me.body.data.username, 'alinmis2');
    assert.equal(me.body.data.email, 'yeni@example.com');
    assert.equal(me.body.data.base_currency, 'USD');

    const veil = page.locator('[data-slot="email-verification-veil"]');
    await veil.waitFor();
    assert.match(await veil.textContent(), /E-postanızı Doğrulayın.*yeni@example\.com adresine bir doğrulama bağlantısı gönderdik\. Bağlantıya tıkladıktan sonra "Doğruladım" düğmesine basın\./);
    await page.keyboard.press('Escape');
    await veil.waitFor();
    await button(page, 'Doğruladım, Kontrol Et').click();
    await toast(page, 'E-posta adresiniz henüz doğrulanmadı.').waitFor();
    await button(page, 'Bağlantıyı Tekrar Gönder').click();
    await toast(page, 'Doğrulama bağlantısı yeniden gönderildi.').waitFor();
    assert.equal(await button(page, 'E-posta gönderildi').isDisabled(), true);
    const links = mails_to('yeni@example.com').map(verify_link);
    assert.equal(links.length, 2);
    assert.equal((await fetch(links[1])).status, 200);
    await button(page, 'Doğruladım, Kontrol Et').click();
    await toast(page, 'E-posta adresiniz doğrulandı.').waitFor();
    await veil.waitFor({ state: 'detached' });

    // Signing out (the window's close request signs out) lands on the sign-in.
    await page.evaluate(() => window.__vostFake.requestClose());
    await at_screen(page, 'login');
    assert.equal(await route(page), '/login');
    assert.equal(await focused_name(page), 'identity');
    await page.keyboard.type('  ALINMIS2 ');
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'password');
    await page.keyboard.type('ku');
    assert.equal(await button(page, 'Giriş Yap').isDisabled(), true);
    await page.keyboard.type('yumcu!2026K');
    const sent = page.waitForRequest((r) => r.url().endsWith('/auth/login'));
    await page.keyboard.press('Enter');
    assert.deepEqual(JSON.parse((await sent).postData()), { username: 'alinmis2', password: 'kuyumcu!2026K' });
    await at_screen(page, 'dashboard');
    assert.equal(await veil.count(), 0);
    assert.deepEqual(errors, []);
    assert.deepEqual(missing, []);
    await context.close();
  });

  it('the fifth wrong password locks the screen; the service keeps its lock through a reload', { timeout }, async () => {
    await registered('kilitli');
    const { page, context, missing } = await open_app(online);
    await at_screen(page, 'login');
    await field(page, 'E-posta veya Kullanıcı Adı').fill('kilitli');
    for (let i = 1; i <= 5; i++) {
      await field(page, 'Güvenlik Anahtarı').fill(`Yanlis#${i}`);
      const answered = page.waitForResponse((r) => r.url().endsWith('/auth/login'));
      await field(page, 'Güvenlik Anahtarı').press('Enter');
      assert.equal((await answered).status(), 401);
      await expect_text(form_error(page), 'Kullanıcı adı veya şifre hatalı.');
    }
    const lock = page.locator('[data-slot="sign-in-lock"]');
    await expect_text(lock, 'Güvenlik nedeniyle 15 dk kilitlendiniz.');
    for (const locked of [field(page, 'E-posta veya Kullanıcı Adı'), field(page, 'Güvenlik Anahtarı'), button(page, 'Giriş Yap'), button(page, 'Google ile Giriş')]) {
      assert.equal(await locked.isDisabled(), true);
    }

    // Leaving the screen ends its own lock, not the service's.
    await page.getByRole('link', { name: 'Şifremi unuttum?' }).click();
    await at_screen(page, 'forgot-password');
    await page.getByRole('link', { name: 'Girişe dön' }).click();
    await at_screen(page, 'login');
    assert.equal(await lock.count(), 0);
    await field(page, 'E-posta veya Kullanıcı Adı').fill('kilitli');
    await field(page, 'Güvenlik Anahtarı').fill(PASSWORD);
    await button(page, 'Giriş Yap').click();
    await expect_text(form_error(page), 'Çok fazla hatalı deneme. Biraz bekleyip tekrar deneyin.');

    await page.reload();
    await at_screen(page, 'login');
    await field(page, 'E-posta veya Kullanıcı Adı').fill('KILITLI');
    await field(page, 'Güvenlik Anahtarı').fill(PASSWORD);
    const answered = page.waitForResponse((r) => r.url().endsWith('/auth/login'));
    await button(page, 'Giriş Yap').click();
    assert.equal((await answered).status(), 429);
    await expect_text(form_error(page), 'Çok fazla hatalı deneme. Biraz bekleyip tekrar deneyin.');
    assert.equal(await route(page), '/login');
    assert.equal(await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:auth') ?? '{"token":"null"}').token)), null);
    assert.deepEqual(missing, []);
    await context.close();
  });

  it('a forgotten password is reset with the mailed code', { timeout }, async () => {
    await registered('unutkan');
    const { page, context, errors, missing } = await open_app(online);
    await at_screen(page, 'login');
    await page.getByRole('link', { name: 'Şifremi unuttum?' }).click();
    await at_screen(page, 'forgot-password');
    const panel = page.locator('[data-slot="auth-panel"]');
    assert.equal(await panel.locator('.bv-auth-eyebrow').textContent(), 'Şifre Sıfırlama');
    assert.equal(await panel.locator('h1').textContent(), 'Şifremi Unuttum');

    // The answer is never looked at: an address without an account, even a failed request,
    // goes on to the code.
    await page.route('**/auth/forgot-password', (r) => r.fulfill({ status: 503, contentType: 'application/json', body: '{"error":{"code":"PASSWORD_RESET_UNAVAILABLE","message":"x","details":[]}}' }), { times: 1 });
    await page.keyboard.type('kimse@example.com');
    await page.keyboard.press('Enter');
    await expect_text(panel.locator('h1'), 'E-postanızı kontrol edin');
    assert.equal(await page.locator('[data-sonner-toast]').count(), 0);
    await page.getByRole('button', { name: 'Kod gelmedi mi? Yeniden iste' }).click();
    await expect_text(panel.locator('h1'), 'Şifremi Unuttum');
    await field(page, 'E-posta').fill('kimse@example.com');
    await page.keyboard.press('Enter');
    await expect_text(panel.locator('h1'), 'E-postanızı kontrol edin');
    await page.getByRole('button', { name: 'Kod gelmedi mi? Yeniden iste' }).click();
    await expect_text(panel.locator('h1'), 'Şifremi Unuttum');
    await field(page, 'E-posta').fill(' UNUTKAN@example.com ');
    await button(page, 'Gönder').click();
    await expect_text(panel.locator('h1'), 'E-postanızı kontrol edin');
    const code = code_in(mails_to('unutkan@example.com').at(-1));

    const verifications = [];
    page.on('request', (r) => r.url().endsWith('/reset-password/verify-code') && verifications.push(r.postDataJSON()));
    await field(page, 'Doğrulama Kodu').pressSequentially('12a3-45');
    assert.equal(await field(page, 'Doğrulama Kodu').inputValue(), '12345');
    await page.keyboard.press('Enter');
    await expect_text(form_error(page), 'Kod 6 haneli olmalı.');
    assert.deepEqual(verifications, []);
    await field(page, 'Doğrulama Kodu').fill(code === '000000' ? '111111' : '000000');
    await page.keyboard.press('Enter');
    await expect_text(form_error(page), 'Doğrulama kodu hatalı.');
    await field(page, 'Doğrulama Kodu').fill(code);
    await button(page, 'Doğrula').click();

    await expect_text(panel.locator('h1'), 'Yeni Şifre Belirleyin');
    assert.deepEqual(verifications.at(-1), { email: 'unutkan@example.com', code });
    assert.equal(await panel.locator('.bv-auth-description').textContent(), 'Brenvika hesabınız için yeni bir şifre girin.');
    await field(page, 'Yeni Şifre').fill('zayifsifre');
    await field(page, 'Şifre Tekrar').fill('zayifsifre');
    await field(page, 'Şifre Tekrar').press('Enter');
    await expect_text(form_error(page), 'Şifreniz güvenlik gereksinimlerini karşılamıyor.');
    await field(page, 'Yeni Şifre').fill(NEW_PASSWORD);
    await field(page, 'Şifre Tekrar').fill(`${NEW_PASSWORD}x`);
    await field(page, 'Şifre Tekrar').press('Enter');
    await expect_text(form_error(page), 'Şifreler eşleşmiyor.');
    await field(page, 'Şifre Tekrar').fill(NEW_PASSWORD);
    await button(page, 'Şifreyi Sıfırla').click();
    await expect_text(panel.locator('h1'), 'Şifreniz güncellendi');
    assert.match(await page.locator('[data-slot="password-reset-done"]').textContent(), /Yeni şifrenizle giriş yapabilirsiniz\./);
    await button(page, 'Girişe dön').click();

    await at_screen(page, 'login');
    await field(page, 'E-posta veya Kullanıcı Adı').fill('unutkan@example.com');
    await field(page, 'Güvenlik Anahtarı').fill(NEW_PASSWORD);
    await button(page, 'Giriş Yap').click();
    await at_screen(page, 'dashboard');
    assert.deepEqual(errors, []);
    assert.deepEqual(missing, []);
    await context.close();
  });

  it('a reset link from the desktop opens the new-password screen; a used link asks for a new one', { timeout }, async () => {
    await registered('baglanti');
    assert.equal((await api('/auth/forgot-password', { email: 'baglanti@example.com' })).status, 200);
    const token = reset_link_token(mails_to('baglanti@example.com').at(-1));
    const { page, context, errors, missing } = await open_app(online);
    await at_screen(page, 'login');
    await page.waitForFunction(() => window.__vostFake.listening('password-reset-token') > 0);
    await emit(page, 'password-reset-token', { token });
    await at_screen(page, 'reset-password');
    assert.equal(await route(page), `/reset-password?token=${token}`);
    const panel = page.locator('[data-slot="auth-panel"]');
    assert.equal(await panel.locator('h1').textContent(), 'Yeni Şifre Belirleyin');
    assert.equal(await focused_name(page), 'newPassword');
    await page.keyboard.type(NEW_PASSWORD);
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'newPasswordRepeat');
    await page.keyboard.press('Enter');
    await expect_text(form_error(page), 'Şifreler eşleşmiyor.');
    await page.keyboard.type(NEW_PASSWORD);
    await page.keyboard.press('Enter');
    await expect_text(panel.locator('h1'), 'Şifreniz güncellendi');
    assert.equal((await api('/auth/login', { username: 'baglanti', password: NEW_PASSWORD })).status, 200);

    // The same link again: spent.
    await page.getByRole('button', { name: 'Girişe dön' }).click();
    await at_screen(page, 'login');
    await emit(page, 'password-reset-token', { token });
    await at_screen(page, 'reset-password');
    await field(page, 'Yeni Şifre').fill('Baska#Sifre99');
    await field(page, 'Şifre Tekrar').fill('Baska#Sifre99');
    await button(page, 'Şifreyi Sıfırla').click();
    await expect_text(form_error(page), 'Bu şifre sıfırlama bağlantısı daha önce kullanıldı.');
    assert.equal(await panel.locator('h1').textContent(), 'Şifre Sıfırlama');
    await button(page, 'Yeni bağlantı iste').click();
    await at_screen(page, 'forgot-password');

    // Without a token there is nothing to reset.
    await page.goto(`${online.origin}/#/reset-password`);
    await expect_text(form_error(page), 'Bu bağlantı geçersiz. Şifre sıfırlama e-postasındaki bağlantıyı kullanın veya yeni bir talep oluşturun.');
    assert.deepEqual(errors, []);
    assert.deepEqual(missing, []);
    await context.close();
  });

  it('Google: the host hands over the code, the service exchanges it; an unknown account registers', { timeout }, async () => {
    const verifier = 'a1'.repeat(32);
    const redirect = 'http://127.0.0.1:41234/oauth2callback';
    const codes = ['4/ilk', '4/kayit', '4/tekrar'];
    backend.googleKnows({
      codes: codes.map((code) => ({ code, code_verifier: verifier, redirect_uri: redirect, id_token: 'kimlik-zeynep' })),
      id_tokens: { 'kimlik-zeynep': { sub: 'g-zeynep', email: 'zeynep@gmail.com', email_verified: true, name: 'Zeynep Kaya' } },
    });
    const host = { ...QUIET_HOST, start_google_id_login: { value: true } };
    const { page, context, errors, missing } = await open_app(online, { host });
    await at_screen(page, 'login');
    // Its name gains the spinner's while busy: found by its mark.
    const google = page.locator('[data-slot="google-sign-in"]');

    // A hand-off that never answers keeps the button busy until the screen is left.
    await google.click();
    await page.waitForFunction(() => window.__vostFake.listening('google-login-success') > 0);
    assert.equal(await google.isDisabled(), true);
    await page.getByRole('link', { name: 'Hemen Şirket Kur' }).click();
    await at_screen(page, 'setup');
    await page.waitForFunction(() => window.__vostFake.listening('google-login-success') + window.__vostFake.listening('google-login-error') === 0);
    await page.getByRole('link', { name: 'Giriş yapın' }).click();
    await at_screen(page, 'login');

    // A hand-off the provider refused: its message, and the button free again.
    await google.click();
    await page.waitForFunction(() => window.__vostFake.listening('google-login-error') > 0);
    assert.equal(await google.getAttribute('aria-busy'), 'true');
    await emit(page, 'google-login-error', { message: 'Google girişi iptal edildi.' });
    await expect_text(form_error(page), 'Google girişi iptal edildi.');
    assert.equal(await google.isDisabled(), false);
    assert.equal(await page.evaluate(() => window.__vostFake.listening('google-login-success')), 0);

    const hand_over = async (code) => {
      await page.waitForFunction(() => window.__vostFake.listening('google-login-success') > 0);
      const exchanged = page.waitForResponse((r) => r.url().endsWith('/auth/google-desktop-exchange'));
      await emit(page, 'google-login-success', { code, code_verifier: verifier, redirect_uri: redirect });
      assert.equal((await exchanged).status(), 200);
    };
    await google.click();
    await hand_over(codes[0]);
    await toast(page, 'Bu Google hesabı kayıtlı değil. Sizi şirket kurulumuna yönlendiriyoruz…').waitFor();
    await at_screen(page, 'setup');

    await field(page, 'Şirket Resmi Adı').fill(' Kaya Kuyumculuk ');
    await button(page, 'Google ile Kayıt Ol').click();
    await hand_over(codes[1]);
    await at_screen(page, 'dashboard');
    await toast(page, 'Şirketiniz Google hesabınızla kuruldu.').waitFor();
    const persisted = JSON.parse(await page.evaluate(() => localStorage.getItem('persist:auth')));
    assert.equal(JSON.parse(persisted.name), 'Kaya Kuyumculuk');
    assert.equal(JSON.parse(persisted.role), 'OWNER');
    // Google confirmed the address: no veil.
    assert.equal(await page.locator('[data-slot="email-verification-veil"]').count(), 0);

    await page.evaluate(() => window.__vostFake.requestClose());
    await at_screen(page, 'login');
    await google.click();
    await hand_over(codes[2]);
    await at_screen(page, 'dashboard');
    assert.equal(await host_calls(page, 'start_google_id_login'), 5);
    assert.deepEqual(errors, []);
    assert.deepEqual(missing, []);
    await context.close();
  });

  it('other editions: a recovery code opens the reset, and the sign-in has no Google', { timeout }, async () => {
    const owner = await registered('kurtarma');
    const made = await api('/users/me/recovery-codes', {}, owner.token);
    const codes = made.body.data.codes;
    const { page, context, errors, missing } = await open_app(standalone);
    await at_screen(page, 'login');
    assert.equal(await page.getByText('Kullanıcı Kimliği', { exact: true }).count(), 1);
    assert.equal(await field(page, 'Kullanıcı Kimliği').getAttribute('placeholder'), 'Kullanıcı Adı');
    assert.equal(await button(page, 'Google ile Giriş').count(), 0);

    await page.getByRole('link', { name: 'Şifremi unuttum?' }).click();
    await at_screen(page, 'forgot-password');
    const panel = page.locator('[data-slot="auth-panel"]');
    assert.equal(await panel.locator('.bv-auth-description').textContent(), 'Kullanıcı adınızı ve kurulumda aldığınız kurtarma kodlarından birini girin.');
    assert.match(await page.locator('[data-slot="no-recovery-code"]').textContent(), /Kodunuz yok mu\?.*Personel hesabı:.*Yönetici hesabı:/);
    const next = button(page, 'Devam Et');
    assert.equal(await next.isDisabled(), true);
    await page.keyboard.type('kurtarma');
    await page.keyboard.press('Enter');
    assert.equal(await focused_name(page), 'recoveryCode');
    await page.keyboard.type('AAAAA-AAAAA');
    await page.keyboard.press('Enter');
    await expect_text(form_error(page), 'Kurtarma kodu geçersiz.');
    await field(page, 'Kurtarma Kodu').fill(codes[0].toLowerCase());
    await next.click();
    await expect_text(panel.locator('h1'), 'Yeni Şifre Belirleyin');
    await field(page, 'Yeni Şifre').fill(NEW_PASSWORD);
    await field(page, 'Şifre Tekrar').fill(NEW_PASSWORD);
    await button(page, 'Şifreyi Sıfırla').click();
    await expect_text(panel.locator('h1'), 'Şifreniz güncellendi');
    assert.equal((await api('/auth/login', { username: 'kurtarma', password: NEW_PASSWORD })).status, 200);
    assert.deepEqual(errors, []);
    assert.deepEqual(missing, []);
    await context.close();
  });

  it('every language shows the sign-in screens without a missing text', { timeout }, async () => {
    const expected = {
      tr: ['Hesabınıza giriş yapın', 'Giriş Yap'],
      en: ['Sign in to your account', 'Sign In'],
      az: ['Hesabınıza daxil olun', 'Daxil Ol'],
    };
    for (const language of ['tr', 'en', 'az']) {
      const settings = JSON.stringify({ locale: JSON.stringify(language), _persist: JSON.stringify({ version: -1, rehydrated: true }) });
      const { page, context, errors, missing } = await open_app(online, { stored: { 'persist:settings': settings } });
      await at_screen(page, 'login');
      assert.equal(await page.evaluate(() => document.documentElement.lang), language);
      const [title, submit] = expected[language];
      assert.equal(await page.locator('[data-slot="auth-panel"] h1').textContent(), title);
      assert.equal(await page.locator('button[type="submit"]').textContent(), submit);
      // An error from the service, in the language too.
      await page.locator('input[name="identity"]').fill('yok');
      await page.locator('input[name="password"]').fill('yanlis');
      await page.locator('button[type="submit"]').click();
      await form_error(page).waitFor();
      for (const path of ['/setup', '/forgot-password', '/reset-password', '/reset-password?token=x']) {
        await page.goto(`${online.origin}/#${path}`);
        await page.locator('[data-slot="auth-panel"] h1').waitFor();
      }
      const text = await page.locator('body').textContent();
      assert.doesNotMatch(text, /\b(auth|errors|common|settings|accounts):[a-zA-Z]/);
      assert.deepEqual(missing, [], language);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });
});

describe('a signed-in user outside the online edition', { skip }, () => {
  it('never meets the verification veil', { timeout }, async () => {
    const owner = await registered('kasa');
    await backend.sql(`UPDATE users SET email_verified = false WHERE username = 'kasa'`);
    const session = { token: owner.token, userId: owner.user_id, name: owner.name, role: owner.role, companyId: owner.company_id };
    const { page, context } = await open_app(standalone, { path: '/', stored: { 'persist:auth': persisted_auth(session) } });
    const asked = page.waitForResponse((r) => r.url().endsWith('/auth/me'), { timeout: 3000 }).catch(() => null);
    await at_screen(page, 'dashboard');
    // Not even asked for: the layout shows the veil only online.
    assert.equal(await asked, null);
    assert.equal(await page.locator('[data-slot="email-verification-veil"]').count(), 0);
    await context.close();
  });
});
