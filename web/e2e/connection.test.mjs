// Connection setup and vault search in Chromium against the real brenvika-api: choosing this
// computer, finding a vault on loopback, an unreachable address. The builds walk only loopback
// subnets (VITE_VAULT_SUBNETS) on the service's port, and know the service on this computer at
// that port (VITE_LOCAL_API_URL), so nothing leaves the machine.
// Run from web/: node --test e2e/connection.test.mjs (parameters: see lib/interface.mjs, lib/backend.mjs)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { API_EXE, backend_available, free_port, persisted_auth, reserve_port, start_backend } from './lib/backend.mjs';
import { QUIET_HOST, fake_host_script } from './lib/fakeHost.mjs';
import { launch_chromium, open_context, serve_interface, timeout } from './lib/interface.mjs';

const skip = backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`;

let backend, apiPort, online, lanClient, browser, closedPort;

before(async () => {
  if (skip) return;
  const reserved = await reserve_port();
  apiPort = reserved.port;
  const discovery = { VITE_VAULT_PORT: String(apiPort), VITE_VAULT_HOSTS: '', VITE_LOCAL_API_URL: `http://localhost:${apiPort}/api/v1` };
  [online, lanClient] = await Promise.all([
    serve_interface('online', { env: { ...discovery, VITE_VAULT_SUBNETS: '127.0.0' } }),
    // A subnet where nothing answers on the port: the vault search fails and the address is typed.
    serve_interface('lan-client', { env: { ...discovery, VITE_VAULT_SUBNETS: '127.0.9' } }),
  ]);
  backend = await start_backend({ origins: [online.origin, lanClient.origin], apiPort: reserved });
  browser = await launch_chromium();
  closedPort = await free_port();
}, { timeout });

after(async () => {
  await browser?.close();
  await Promise.all([online?.close(), lanClient?.close(), backend?.stop()]);
});

async function open_page(server, { path = '/', stored = {}, host = null, clock = false, scripts = [] } = {}) {
  const init = [...scripts];
  if (host) init.push([fake_host_script, { answers: host }]);
  init.push([(s) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
  }, stored]);
  const opened = await open_context(browser, { init, clock });
  await opened.page.goto(`${server.origin}/#${path}`);
  return opened;
}

const route = (page) => page.evaluate(() => location.hash.replace(/^#/, '') || '/');
const stored_connection = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('vost_connection') ?? 'null'));
const button = (page, name) => page.getByRole('button', { name, exact: true });

async function register(username) {
  const response = await fetch(`${backend.apiUrl}/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ company_name: `Kuyumcu ${username}`, owner_name: 'Ayşe Yılmaz', username, email: `${username}@example.com`, password: 'Kuyumcu!2026' }),
  });
  const { data } = await response.json();
  assert.equal(response.status, 201, JSON.stringify(data));
  return { token: data.token, userId: data.user_id, name: data.name, role: data.role, companyId: data.company_id };
}

describe('connection setup', { timeout, skip }, () => {
  it('this computer: the address of the local service is stored and every request goes there', async () => {
    const session = await register('ayse');
    const { page, context, errors } = await open_page(online, {
      path: '/connection-setup',
      stored: { 'persist:auth': persisted_auth(session) },
      host: QUIET_HOST,
    });
    const screen = page.locator('[data-screen="connection-setup"]');
    await screen.waitFor();
    assert.match(await screen.locator('h1').textContent(), /^Bağlantı Kurulumu$/);
    assert.match(await screen.textContent(), /Bu cihazın rolünü seçin\./);
    const cards = page.getByRole('radio');
    assert.deepEqual(await cards.allTextContents(), [
      'KasaSunucu bu bilgisayarda çalışır.',
      'AtölyeKasaya ağ üzerinden bağlanır.',
      'MobilWiFi ile kasayı otomatik bulur.',
    ]);

    const requests = [];
    page.on('request', (r) => {
      if (r.url().startsWith(`http://localhost:${apiPort}/`)) requests.push({ method: r.method(), url: r.url(), headers: r.headers() });
    });
    const answered = page.waitForResponse((r) => r.url() === `http://localhost:${apiPort}/api/v1/user/preferences` && r.request().method() === 'GET');
    await cards.first().click();
    assert.equal(await page.locator('[data-slot="vault-search"]').count(), 0);
    await button(page, 'Devam Et').click();

    // Signed in as the owner: "/" is the dashboard inside the layout, which reads the preferences.
    await page.locator('[data-screen="dashboard"]').waitFor({ state: 'attached' });
    assert.deepEqual(await stored_connection(page), { mode: 'standalone', serverUrl: `http://localhost:${apiPort}/api/v1` });
    const response = await answered;
    assert.equal(response.status(), 200);
    assert.deepEqual((await response.json()).data, {});
    const sent = requests.find((r) => r.method === 'GET');
    assert.equal(sent.headers.authorization, `Bearer ${session.token}`);
    assert.equal(sent.headers['x-client-platform'], 'desktop');
    assert.equal(sent.headers['x-active-company'], undefined);

    const logs = await page.evaluate(() => window.__vostFake.logs);
    const address = `http://localhost:${apiPort}/api/v1/user/preferences`;
    assert.ok(logs.some(([l, m]) => l === 'info' && m === `📡 /user/preferences -> ${address} [source=connection]`), JSON.stringify(logs));
    assert.ok(logs.some(([l, m]) => l === 'info' && m.startsWith(`OK - ${address} (`)), JSON.stringify(logs));
    assert.ok(!logs.some(([, m]) => m.startsWith('Likely CORS')), JSON.stringify(logs));
    assert.deepEqual(errors, []);

    // The choice outlives the page.
    await page.reload();
    await page.locator('[data-screen="dashboard"]').waitFor({ state: 'attached' });
    assert.deepEqual(await stored_connection(page), { mode: 'standalone', serverUrl: `http://localhost:${apiPort}/api/v1` });
    await context.close();
  });

  it('a vault on the network: found on loopback, chosen, checked and stored', async () => {
    const { page, context, errors } = await open_page(online, { path: '/connection-setup' });
    await page.getByRole('radio', { name: /Atölye/ }).click();
    assert.equal(await button(page, 'Devam Et').isDisabled(), true);
    await button(page, 'Otomatik Tara').click();
    await button(page, 'Durdur').waitFor();
    const found = page.locator('[data-slot="found-servers"]');
    await found.waitFor();
    // The search runs to its end: the whole subnet, one vault.
    await button(page, 'Otomatik Tara').waitFor();
    assert.equal(await found.locator('.bv-badge').textContent(), '1 bulundu');
    const card = found.locator('li');
    assert.equal(await card.count(), 1);
    assert.match(await card.textContent(), new RegExp(`^127\\.0\\.0\\.1http://127\\.0\\.0\\.1:${apiPort}/api/v1Seç$`));
    await card.getByRole('button', { name: 'Seç' }).click();
    assert.equal(await page.locator('[data-slot="selected-server"]').textContent(), 'Seçildi: 127.0.0.1');
    await page.getByRole('button', { name: 'Manuel adres gir' }).click();
    assert.equal(await page.getByLabel('IP Adresi').inputValue(), `127.0.0.1:${apiPort}`);

    await button(page, 'Devam Et').click();
    await page.locator('[data-screen="login"]').waitFor({ state: 'attached' });
    assert.deepEqual(await stored_connection(page), { mode: 'lan_client', serverUrl: `http://127.0.0.1:${apiPort}/api/v1` });
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('an address that does not answer, or is no address, is told and nothing is stored', async () => {
    const { page, context } = await open_page(online, { path: '/connection-setup' });
    await page.getByRole('radio', { name: /Mobil/ }).click();
    await page.getByRole('button', { name: 'Manuel adres gir' }).click();
    const field = page.getByLabel('IP Adresi');
    assert.equal(await field.getAttribute('placeholder'), '192.168.1.10');
    for (const [typed, message] of [
      [`127.0.0.1:${closedPort}`, 'Sunucuya bağlanılamadı. Kasa bilgisayarının açık olduğundan emin olun.'],
      ['http://', 'Geçerli bir IP adresi girin. (ör: 192.168.1.10)'],
    ]) {
      await field.fill(typed);
      await button(page, 'Devam Et').click();
      assert.equal(await page.getByRole('alert').textContent(), message);
      await field.fill('');
      assert.equal(await page.getByRole('alert').count(), 0, 'typing clears the error');
    }
    assert.equal(await route(page), '/connection-setup');
    assert.equal(await stored_connection(page), null);
    await context.close();
  });
});

describe('vault search (workshop computer without an address)', { timeout, skip }, () => {
  it('finds nothing, searches again every 20 s, then takes a typed address once it answers', async () => {
    // Probes are counted where the page makes them: on a loaded machine a batch's time limit can
    // end a probe before Chromium puts it on the network, and it would never show as a request.
    const count_probes = () => {
      const fetch_of_page = window.fetch;
      window.__vaultProbes = 0;
      window.fetch = function (input, init) {
        if (/^http:\/\/127\.0\.9\.\d+:\d+\/health$/.test(String(input))) window.__vaultProbes++;
        return fetch_of_page.call(this, input, init);
      };
    };
    const { page, context, errors } = await open_page(lanClient, { path: '/accounts', clock: true, scripts: [[count_probes]] });
    const probes = () => page.evaluate(() => window.__vaultProbes);
    const screen = page.locator('[data-screen="vault-search"]');
    await screen.waitFor();
    await page.locator('[data-phase="failed"]').waitFor();
    assert.equal(await probes(), 254);
    await context.clock.fastForward(19_000);
    assert.equal(await probes(), 254);
    await context.clock.fastForward(1_000);
    for (const deadline = Date.now() + 10_000; (await probes()) < 508 && Date.now() < deadline; ) await new Promise((r) => setTimeout(r, 20));
    await page.locator('[data-phase="failed"]').waitFor();
    assert.equal(await probes(), 508);
    assert.equal(await screen.locator('h1').textContent(), 'Kasa Bulunamadı');
    assert.equal(
      await page.getByRole('alert').textContent(),
      'Ağda Brenvika Kasa bulunamadı. Kasa bilgisayarının açık ve aynı ağda olduğundan emin olun.',
    );
    assert.match(await screen.textContent(), /IP değişse bile ekran 20 sn aralıkla ağı yeniden tarar\./);

    await page.getByRole('button', { name: 'Manuel adres gir' }).click();
    const field = page.getByLabel('Kasa IP Adresi');
    assert.equal(await field.getAttribute('placeholder'), '192.168.1.10 veya 192.168.1.10:8894');
    await field.fill(`127.0.0.1:${closedPort}`);
    await field.press('Enter');
    await page.getByRole('alert').waitFor();
    assert.equal(await page.getByRole('alert').textContent(), 'Bu adrese bağlanılamadı. Adresi kontrol edin.');

    await field.fill(`127.0.0.1:${apiPort}`);
    await button(page, 'Bağlan').click();
    await page.locator('[data-phase="success"]').waitFor();
    assert.equal(await screen.locator('h1').textContent(), 'Bağlantı Başarılı');
    assert.match(await screen.textContent(), new RegExp(`Kasa erişilebilir durumda: http://127\\.0\\.0\\.1:${apiPort}/api/v1`));
    await button(page, 'Tamam').click();
    await page.locator('[data-screen="login"]').waitFor({ state: 'attached' });
    assert.deepEqual(await stored_connection(page), { mode: 'lan_client', serverUrl: `http://127.0.0.1:${apiPort}/api/v1` });
    assert.deepEqual(errors, []);
    await context.close();
  });
});
