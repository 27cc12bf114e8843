// The application frame in Chromium: the start-up gate of each edition, the route table and its
// role gate with real sessions of the real brenvika-api, persistence across reloads, the update
// interface, the reset-token follower, closing and console forwarding against a fake desktop
// host that records what the page asks of it.
// Run from web/: node --test e2e/frame.test.mjs (parameters: see lib/interface.mjs, lib/backend.mjs)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { backend_available, persisted_auth, sign_in_each_role, start_backend, API_EXE } from './lib/backend.mjs';
import { QUIET_HOST, fake_host_script } from './lib/fakeHost.mjs';
import { launch_chromium, open_context, serve_interface, timeout } from './lib/interface.mjs';

let online, standalone, browser, backend, sessions;

before(async () => {
  [online, standalone] = await Promise.all([serve_interface('online'), serve_interface('standalone')]);
  browser = await launch_chromium();
  if (backend_available()) {
    backend = await start_backend({ origins: [online.origin, standalone.origin] });
    sessions = await sign_in_each_role(backend);
  }
}, { timeout });

after(async () => {
  await browser?.close();
  await Promise.all([online?.close(), standalone?.close(), backend?.stop()]);
});

const needs_backend = { skip: backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)` };

// A page of `server` with the fake desktop host (unless host is null) and, optionally, stored
// state put into local storage before the interface first starts.
async function open_app(server, { host = QUIET_HOST, stored = {}, path = '/' } = {}) {
  // Signed-in screens call the service: the test's own, never the default one out on the net.
  if (backend) stored = { vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: backend.apiUrl }), ...stored };
  const init = [];
  if (host) init.push([fake_host_script, { answers: host }]);
  // The stored state goes in once, before the interface first starts; reloads keep what the
  // interface made of it.
  init.push([(s) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
  }, stored]);
  // Records every route the page shows, to see that no screen came before the stored state.
  init.push([() => {
    window.__routes = [];
    const note = () => window.__routes.push(location.hash.replace(/^#/, '') || '/');
    window.addEventListener('hashchange', note);
    note();
  }]);
  const opened = await open_context(browser, { init });
  const { page } = opened;
  await page.goto(`${server.origin}/#${path}`);
  return opened;
}

const screen = (page) =>
  page.locator('[data-screen]').first().getAttribute('data-screen', { timeout: 5000 });
const route = (page) => page.evaluate(() => location.hash.replace(/^#/, '') || '/');
const fake = (page, fn, arg) => page.evaluate(fn, arg);
const commands = (page) => fake(page, () => window.__vostFake.commands());
const emit = (page, event, payload) => fake(page, ([e, p]) => window.__vostFake.emit(e, p), [event, payload]);

async function at_screen(page, name) {
  await page.locator(`[data-screen="${name}"]`).waitFor({ state: 'attached' });
}

describe('start-up gate', { timeout }, () => {
  it('online edition: the sign-in at once, without a start-up command', async () => {
    for (const host of [QUIET_HOST, null]) {
      const { page, context, errors } = await open_app(online, { host });
      await at_screen(page, 'login');
      assert.equal(await route(page), '/login');
      assert.equal(await page.locator('[data-slot="startup-screen"]').count(), 0);
      if (host) {
        const asked = await commands(page);
        assert.ok(!asked.includes('get_startup_state') && !asked.includes('get_log_dir'), asked.join());
      }
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it('standalone edition: loading until the host is ready', async () => {
    const { page, context } = await open_app(standalone, {
      host: { ...QUIET_HOST, get_startup_state: { value: { status: 'pending' } }, get_log_dir: { value: '/tmp/logs' } },
    });
    const shown = page.locator('[data-slot="startup-screen"]');
    await shown.waitFor();
    assert.equal(await shown.getAttribute('aria-busy'), 'true');
    assert.match(await shown.textContent(), /Hazırlanıyor.*İlk açılış birkaç saniye sürebilir/);
    assert.equal(await page.locator('[data-screen]').count(), 0);
    await page.waitForFunction(() => window.__vostFake.commands().filter((c) => c === 'get_startup_state').length >= 3);

    await fake(page, () => (window.__vostFake.answers.get_startup_state = { value: { status: 'ready' } }));
    await at_screen(page, 'login');
    assert.equal(await shown.count(), 0);
    await context.close();
  });

  it('standalone edition: "backend-ready" lets the interface in', async () => {
    const { page, context } = await open_app(standalone, {
      host: { ...QUIET_HOST, get_startup_state: { value: { status: 'pending' } } },
    });
    await page.locator('[data-slot="startup-screen"]').waitFor();
    await page.waitForFunction(() => window.__vostFake.listening('backend-ready') > 0);
    await emit(page, 'backend-ready', null);
    await at_screen(page, 'login');
    await context.close();
  });

  it('standalone edition: a failed start shows the stage, six lines of the message and the log directory', async () => {
    const message = Array.from({ length: 8 }, (_, i) => `satır ${i + 1}`).join('\n');
    const cases = [
      [{ get_startup_state: { value: { status: 'error', stage: 'postgresql', message } }, get_log_dir: { value: '/home/u/.local/share/app.brenvika.desktop/logs' } },
        'Veritabanı (PostgreSQL) Başlatılamadı', 'Günlük dosyaları: /home/u/.local/share/app.brenvika.desktop/logs'],
      [{ get_startup_state: { value: { status: 'pending' } } }, 'API Servisi Başlatılamadı', null, { stage: 'sidecar', message }],
    ];
    for (const [answers, title, logs, event] of cases) {
      const { page, context } = await open_app(standalone, { host: { ...QUIET_HOST, ...answers } });
      if (event) {
        await page.waitForFunction(() => window.__vostFake.listening('startup-error') > 0);
        await emit(page, 'startup-error', { status: 'error', ...event });
      }
      const shown = page.locator('[data-slot="startup-screen"][role="alert"]');
      await shown.waitFor();
      assert.equal(await shown.locator('h1').textContent(), title);
      assert.match(await shown.textContent(), /Uygulama başlatılırken bir sorun oluştu\. Lütfen uygulamayı kapatıp yeniden başlatın\./);
      assert.equal(await shown.locator('pre').textContent(), message.split('\n').slice(0, 6).join('\n'));
      assert.equal(logs ? await shown.locator('.bv-startup-logs').textContent() : await shown.locator('.bv-startup-logs').count(), logs ?? 0);
      assert.match(await shown.textContent(), /Sorun sürerse destek ekibiyle iletişime geçin\.$/);
      assert.equal(await page.locator('[data-screen]').count(), 0);
      await context.close();
    }
  });

  it('standalone edition in a plain browser: ready once the local service answers its health check', needs_backend, async () => {
    const { page, context } = await open_context(browser);
    let answering = false;
    let checks = 0;
    await page.route('http://127.0.0.1:8894/health', async (r) => {
      checks += 1;
      if (!answering) return r.abort('connectionrefused');
      // The service of this test listens on its own port.
      const response = await r.fetch({ url: `${backend.origin}/health` });
      return r.fulfill({ response, headers: { ...response.headers(), 'access-control-allow-origin': '*' } });
    });
    await page.goto(`${standalone.origin}/`);
    await page.locator('[data-slot="startup-screen"]').waitFor();
    while (checks < 2) await page.waitForTimeout(100);
    answering = true;
    await at_screen(page, 'login');
    await context.close();
  });
});

describe('routes and the role gate', { ...needs_backend, timeout }, () => {
  const ALL = ['/', '/accounts', '/accounts/42', '/transactions', '/vault', '/reports', '/personnel', '/personnel/7',
    '/settings', '/workshops', '/workshops/3', '/tools'];
  const SCREEN = {
    '/': 'dashboard', '/accounts': 'accounts', '/accounts/42': 'account-detail', '/transactions': 'transactions',
    '/vault': 'vault', '/reports': 'reports', '/personnel': 'personnel', '/personnel/7': 'personnel-detail',
    '/settings': 'settings', '/workshops': 'workshops', '/workshops/3': 'workshop-detail', '/tools': 'tools',
  };
  const TITLE = {
    '/': 'Ana Sayfa', '/accounts': 'Cari Hesaplar', '/accounts/42': 'Cari Detayı', '/transactions': 'İşlemler',
    '/vault': 'Kasa', '/reports': 'Raporlar', '/personnel': 'Personel', '/personnel/7': 'Personel Detay',
    '/settings': 'Ayarlar', '/workshops': 'Atölyeler', '/workshops/3': 'Atölye Detayı', '/tools': 'Araçlar',
  };

  for (const role of ['OWNER', 'VIEWER', 'CRAFTSMAN']) {
    it(`${role}: each path lands where the table says, with its title`, async () => {
      const { page, context } = await open_app(online, { stored: { 'persist:auth': persisted_auth(sessions[role]) } });
      const visits = [...ALL, '/no/such/page', '/transactions/new', '/login', '/setup', '/forgot-password',
        '/reset-password?token=abc', '/connection-setup'];
      // The first screen is drawn before the address is changed: an address set while the first
      // redirect is still pending is taken as no change by the router.
      await page.locator('[data-slot="page-area"] [data-screen]').waitFor({ state: 'attached' });
      for (const path of visits) {
        await page.evaluate((p) => (location.hash = p), path);
        const outsideLayout = path === '/connection-setup';
        let want = path;
        if (['/login', '/setup', '/forgot-password', '/reset-password?token=abc'].includes(path)) want = '/';
        if (!SCREEN[want] && !outsideLayout) want = '/workshops';
        if (role === 'CRAFTSMAN' && !['/workshops', '/workshops/3', '/tools'].includes(want) && !outsideLayout) want = '/workshops';
        if (outsideLayout) {
          await at_screen(page, 'connection-setup');
          continue;
        }
        await page.waitForFunction((w) => (location.hash.replace(/^#/, '') || '/') === w, want);
        await at_screen(page, SCREEN[want]);
        assert.equal(await page.locator('[data-slot="app-header"] h1').textContent(), TITLE[want], `${role} ${path}`);
      }
      // The page area is mounted afresh per path, but moving between workshops keeps it.
      await page.evaluate(() => (location.hash = '/workshops/3'));
      await at_screen(page, 'workshop-detail');
      await page.locator('[data-slot="page-area"]').evaluate((el) => (el.dataset.mark = 'kept'));
      await page.evaluate(() => (location.hash = '/workshops/4'));
      await page.waitForFunction(() => location.hash === '#/workshops/4');
      assert.equal(await page.locator('[data-slot="page-area"]').getAttribute('data-mark'), 'kept');
      await page.evaluate(() => (location.hash = '/tools'));
      await at_screen(page, 'tools');
      assert.equal(await page.locator('[data-slot="page-area"]').getAttribute('data-mark'), null);
      await context.close();
    });
  }

  it('signed out: every signed-in path goes to /login; the sign-in screens stay', async () => {
    const { page, context } = await open_app(online);
    for (const path of ['/', '/accounts/1', '/workshops', '/tools', '/x']) {
      await page.evaluate((p) => (location.hash = p), path);
      await page.waitForFunction(() => location.hash === '#/login');
      await at_screen(page, 'login');
    }
    for (const [path, name] of [['/setup', 'setup'], ['/forgot-password', 'forgot-password'], ['/reset-password?token=t', 'reset-password'], ['/connection-setup', 'connection-setup']]) {
      await page.evaluate((p) => (location.hash = p), path);
      await at_screen(page, name);
      assert.equal(await route(page), path);
    }
    await context.close();
  });
});

describe('persistence', { ...needs_backend, timeout }, () => {
  it('the stored session and settings are back before the first screen, after every reload', async () => {
    const stored = {
      'persist:auth': persisted_auth(sessions.OWNER),
      'persist:settings': JSON.stringify({ locale: '"en"', displayDensity: '"compact"', _persist: '{"version":-1,"rehydrated":true}' }),
    };
    const { page, context } = await open_app(online, { stored, path: '/accounts' });
    for (let load = 0; load < 2; load++) {
      await at_screen(page, 'accounts');
      assert.equal(await page.locator('[data-slot="app-header"] h1').textContent(), 'Current Accounts');
      assert.deepEqual(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dataset.density]), ['en', 'compact']);
      // Never sent to the sign-in first: the session was there before any route was drawn.
      assert.deepEqual(await page.evaluate(() => window.__routes), ['/accounts']);
      await page.reload();
    }
    await context.close();
  });

  it('closing the window signs out, removes persist:auth, keeps the rest and quits', async () => {
    const stored = {
      'persist:auth': persisted_auth(sessions.OWNER),
      'persist:onboarding': JSON.stringify({ seenTours: '["dashboard"]', _persist: '{"version":-1,"rehydrated":true}' }),
    };
    for (const quit of [{ value: null }, { error: 'quit_app is not available in this build yet' }]) {
      const { page, context } = await open_app(online, { host: { ...QUIET_HOST, quit_app: quit }, stored });
      await at_screen(page, 'dashboard');
      await page.waitForFunction(() => window.__vostFake.closeHandlers.size > 0);
      const outcome = await fake(page, () => window.__vostFake.requestClose());
      // Quitting refused: the window closes the default way instead.
      assert.equal(outcome, 'error' in quit ? 'closed' : 'prevented');
      assert.equal((await commands(page)).at(-1), 'quit_app');
      const left = await page.evaluate(() => ({ ...localStorage }));
      assert.equal(left['persist:auth'], undefined);
      assert.match(left['persist:onboarding'], /dashboard/);
      await at_screen(page, 'login');
      await page.reload();
      await at_screen(page, 'login');
      await context.close();
    }
  });
});

describe('update interface', { ...needs_backend, timeout }, () => {
  const OFFER = { configured: true, update: { version: '0.3.0', body: 'Yenilikler:\n- Hızlı giriş\n- Terazi desteği', date: '2026-12-01T10:00:00Z' } };
  const signed_in = () => ({ 'persist:auth': persisted_auth(sessions.OWNER) });

  it('the dialog follows the progress events to ready and restarts', async () => {
    const { page, context } = await open_app(online, {
      host: { ...QUIET_HOST, check_for_app_update: { value: OFFER }, install_app_update: { hold: true }, restart_after_app_update: { value: null } },
      stored: signed_in(),
    });
    const entry = page.locator('[data-slot="update-entry"]');
    assert.equal(await entry.textContent(), 'Güncelleme varv0.3.0 hazır');
    await entry.click();
    const dialog = page.locator('[data-dialog="update"]');
    assert.equal(await dialog.locator('h2').textContent(), 'Yeni Sürüm Hazır: v0.3.0');
    assert.match(await dialog.textContent(), /Yayın tarihi: 01\.12\.2026 13:00:00/);
    assert.equal(await dialog.locator('.bv-update-notes').innerText(), 'Yenilikler:\n- Hızlı giriş\n- Terazi desteği');

    await dialog.getByRole('button', { name: 'İndir ve Kur' }).click();
    const busy = dialog.getByRole('button', { name: 'Güncelleme Kuruluyor...' });
    assert.ok(await busy.isDisabled());
    assert.ok(await dialog.getByRole('button', { name: 'Daha Sonra' }).isDisabled());
    await page.keyboard.press('Escape');
    assert.equal(await dialog.count(), 1, 'closed while installing');
    const asked = await commands(page);
    assert.ok(asked.indexOf('clear_failed_update_attempt') < asked.indexOf('install_app_update'), asked.join());

    const label = dialog.locator('.bv-update-progress-label');
    assert.equal(await label.textContent(), '0,0%');
    await emit(page, 'app-update-download-progress', { downloaded_bytes: 1572864, total_bytes: 4194304, progress_percent: 37.5 });
    await page.waitForFunction(() => document.querySelector('.bv-update-progress-label').textContent === '37,5% · 1,50 MB / 4,00 MB');
    await emit(page, 'app-update-download-progress', { downloaded_bytes: 5242880, total_bytes: null, progress_percent: null });
    await page.waitForFunction(() => document.querySelector('.bv-update-progress-label').textContent === '0,0% · 5,00 MB');
    await emit(page, 'app-update-download-finished', null);

    await dialog.getByRole('button', { name: 'Yeniden Başlat ve Güncelle' }).waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'Daha Sonra' }).count(), 0);
    await page.getByText('Güncelleme hazır. Tamamlamak için uygulamayı yeniden başlatın.').waitFor();
    await fake(page, () => window.__vostFake.settle('install_app_update', { value: null }));
    await dialog.getByRole('button', { name: 'Yeniden Başlat ve Güncelle' }).click();
    await page.waitForFunction(() => window.__vostFake.commands().includes('restart_after_app_update'));
    await context.close();
  });

  it('a failed install shows the error and offers a retry; a failed attempt offers the manual installer', async () => {
    const { page, context } = await open_app(online, {
      host: {
        ...QUIET_HOST,
        check_for_app_update: { value: OFFER },
        get_failed_update_attempt: { value: { target_version: '0.3.0', attempted_at: '2026-12-16T08:00:00Z' } },
        install_app_update: { error: 'update install failed: bad signature' },
      },
      stored: signed_in(),
    });
    await page.locator('[data-slot="update-entry"]').click();
    const dialog = page.locator('[data-dialog="update"]');
    const blocked = dialog.locator('[data-slot="update-blocked"]');
    assert.match(await blocked.textContent(), /^v0\.3\.0 güncellemesi uygulanamadı\./);
    await blocked.getByRole('button', { name: 'Elle İndir' }).click();
    await page.waitForFunction(() => window.__vostFake.opened.length === 1);
    assert.deepEqual(await fake(page, () => window.__vostFake.opened), ['https://downloads.brenvika.app/Brenvika-Online-Setup.exe']);

    await dialog.getByRole('button', { name: 'İndir ve Kur' }).click();
    await dialog.getByRole('button', { name: 'Tekrar Dene' }).waitFor();
    assert.equal(await dialog.locator('[role="alert"]').textContent(), 'Güncelleme kurulamadı');
    assert.equal(await blocked.count(), 0);
    await page.locator('[data-sonner-toast]').filter({ hasText: 'Güncelleme kurulamadı' }).waitFor();
    assert.ok((await fake(page, () => window.__vostFake.logs)).some(([level, line]) => level === 'error' && line.startsWith('update install failed')));
    await dialog.getByRole('button', { name: 'Daha Sonra' }).click();
    assert.equal(await dialog.count(), 0);
    await context.close();
  });

  it('signed out, a known update stands before the sign-in until passed by', async () => {
    const { page, context } = await open_app(online, {
      host: {
        ...QUIET_HOST,
        check_for_app_update: { value: OFFER },
        get_failed_update_attempt: { value: { target_version: '0.3.0', attempted_at: '2026-12-16T08:00:00Z' } },
        install_app_update: { hold: true },
      },
    });
    const screen_ = page.locator('[data-dialog="required-update"]');
    assert.equal(await screen_.locator('h2').textContent(), 'Güncelleme tamamlanamadı');
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    assert.equal(await screen_.count(), 1);
    assert.match(await screen_.textContent(), /v0\.3\.0 · 01\.12\.2026 13:00:00/);

    await screen_.getByRole('button', { name: 'Şimdi Güncelle' }).click();
    assert.equal(await screen_.locator('h2').textContent(), 'Güncelleme kuruluyor');
    assert.ok(await screen_.getByRole('button', { name: 'Kuruluyor…' }).isDisabled());
    await emit(page, 'app-update-download-progress', { downloaded_bytes: 10, total_bytes: 40, progress_percent: 25 });
    await page.waitForFunction(() => document.querySelector('.bv-update-progress-label')?.textContent === '%25,0');
    await fake(page, () => window.__vostFake.settle('install_app_update', { error: 'update install failed: network' }));
    assert.equal(await screen_.locator('h2').textContent(), 'Güncelleme tamamlanamadı');
    assert.match(await screen_.textContent(), /Güncelleme sunucusuna ulaşılamadı\./);
    await screen_.getByRole('button', { name: 'Yine de Giriş Yap' }).click();
    assert.equal(await screen_.count(), 0);
    await at_screen(page, 'login');
    await context.close();

    const fresh = await open_app(online, { host: { ...QUIET_HOST, check_for_app_update: { value: OFFER } } });
    const required = fresh.page.locator('[data-dialog="required-update"]');
    assert.equal(await required.locator('h2').textContent(), 'Sürüm 0.3.0 gerekli');
    assert.equal(await required.getByRole('button', { name: 'Yine de Giriş Yap' }).count(), 0);
    await fresh.context.close();
  });

  it('checks again every 30 minutes, and not at all without a configured updater', async () => {
    const { page, context } = await open_app(online, { stored: signed_in() });
    const checks = () => page.evaluate(() => window.__vostFake.commands().filter((c) => c === 'check_for_app_update').length);
    await page.waitForFunction(() => window.__vostFake.commands().includes('check_for_app_update'));
    assert.equal(await checks(), 1);
    await context.clock.fastForward('29:59');
    assert.equal(await checks(), 1);
    await context.clock.fastForward('00:02');
    assert.equal(await checks(), 2);
    await context.close();

    const quiet = await open_app(online, { host: { ...QUIET_HOST, check_for_app_update: { value: { configured: false, update: OFFER.update } } }, stored: signed_in() });
    await at_screen(quiet.page, 'dashboard');
    await quiet.page.waitForFunction(() => window.__vostFake.commands().includes('check_for_app_update'));
    assert.equal(await quiet.page.locator('[data-slot="update-entry"]').count(), 0);
    await quiet.context.close();
  });
});

describe('desktop hand-overs', { timeout }, () => {
  it('a reset link opens the new-password screen, whether it came before the page or after', async () => {
    const { page, context } = await open_app(online, { host: { ...QUIET_HOST, take_pending_reset_token: { value: 'a b/c+' } } });
    await page.waitForFunction(() => location.hash === '#/reset-password?token=a%20b%2Fc%2B');
    await at_screen(page, 'reset-password');
    assert.equal((await commands(page)).filter((c) => c === 'take_pending_reset_token').length, 1);
    await emit(page, 'password-reset-token', { token: '' });
    await emit(page, 'password-reset-token', { token: 'ikinci' });
    await page.waitForFunction(() => location.hash === '#/reset-password?token=ikinci');
    await context.close();
  });

  it('console output reaches the native log; a plain browser has no door and no errors', async () => {
    const { page, context } = await open_app(online);
    await at_screen(page, 'login');
    await page.evaluate(() => {
      console.log('kontrol', { adet: 2 });
      console.error('hata', 3);
    });
    const logs = await fake(page, () => window.__vostFake.logs);
    assert.deepEqual(logs.slice(-2), [['info', 'kontrol {"adet":2}'], ['error', 'hata 3']]);
    await context.close();
  });
});
