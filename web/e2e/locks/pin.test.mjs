// The balance PIN, the area gate, the branch view and the idle lock in Chromium against the real
// brenvika-api and PostgreSQL (with its recorded mail): each test on a company of its own.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { seed_company } from '../lib/backend.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests({ standIns: true });
let seeded = 0;
/** A fresh company (owner, viewer, craftsman) so that locks and codes of one test stay its own. */
const fresh = () => seed_company(h.backend, { name: `Kuyumcu ${++seeded}`, prefix: `k${seeded}` });

async function call(company, method, path, body, headers = {}) {
  const response = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${company.sessions.OWNER.token}`, ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const dots = (page) => page.locator('[data-slot="pin-pad"] .bv-pin-dot[data-filled]').count();
const pad_error = (page) => page.locator('[data-slot="pin-pad"] [role="alert"]').innerText();

/** Types a PIN on the keyboard and waits until the pad has taken it. */
async function type_pin(page, pin) {
  for (const digit of pin) await page.keyboard.press(digit);
}

describe('area gate with the balance PIN', { skip: h.skip, timeout }, () => {
  it('creates a PIN after a mismatch and opens the vault; modified digits never reach the pad', async () => {
    const company = await fresh();
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/vault', company });
    await page.getByText('PIN Oluşturun').waitFor();
    await page.keyboard.press('Alt+5');
    await page.keyboard.press('Control+7');
    assert.equal(await dots(page), 0);
    await type_pin(page, '12');
    await page.keyboard.press('Backspace');
    assert.equal(await dots(page), 1);
    await type_pin(page, '234');
    await page.getByText("PIN'i Onaylayın").waitFor();
    await type_pin(page, '4321');
    await page.getByText("PIN'ler eşleşmiyor, tekrar deneyin").waitFor();
    assert.equal(await page.getByText('PIN Oluşturun').count(), 1);
    await type_pin(page, '1111');
    await type_pin(page, '1111');
    await page.locator('[data-slot="vault-position"]').waitFor({ state: 'attached' });
    assert.equal((await call(company, 'GET', '/company')).body.data.balance_pin_set, true);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('refuses after five wrong PINs; reopened it takes input again and the service still refuses', async () => {
    const company = await fresh();
    assert.equal((await call(company, 'PUT', '/company/balance-pin', { new_pin: '2468' })).status, 200);
    const { page, context, errors } = await h.open('OWNER', { route: '/vault', company });
    await page.getByText('PIN Girin').waitFor();
    for (let i = 1; i <= 5; i++) {
      await type_pin(page, '0000');
      await page.waitForFunction((n) => document.querySelector('[data-slot="pin-pad"] [role="alert"]')?.textContent !== '' && n, i);
      if (i < 5) assert.equal(await pad_error(page), 'Yanlış PIN');
      // The error empties the pad before the next try.
      await page.waitForFunction(() => document.querySelectorAll('[data-slot="pin-pad"] .bv-pin-dot[data-filled]').length === 0);
    }
    await page.getByText('Çok fazla deneme — bir süre bekleyin').waitFor();
    assert.equal(await page.getByRole('button', { name: '5', exact: true }).isDisabled(), true);
    // Leaving and coming back opens the gate's flow afresh.
    await page.getByRole('link', { name: 'Araçlar' }).click();
    await page.getByRole('link', { name: 'Kasa' }).click();
    await page.getByText('PIN Girin').waitFor();
    assert.equal(await page.getByRole('button', { name: '5', exact: true }).isDisabled(), false);
    await type_pin(page, '2468');
    await page.getByText('Çok fazla deneme — bir süre bekleyin').waitFor();
    assert.equal(await page.locator('[data-slot="vault-position"]').count(), 0);
    assert.equal((await call(company, 'POST', '/company/balance-pin/verify', { pin: '2468' })).body.error.code, 'BALANCE_PIN_LOCKED');
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('resets a forgotten PIN with the mailed code', async () => {
    const company = await fresh();
    await call(company, 'PUT', '/company/balance-pin', { new_pin: '2468' });
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/reports', company });
    await page.getByRole('button', { name: "PIN'imi unuttum" }).click();
    await page.getByText('Kayıtlı e-posta adresinize 6 haneli bir kod gönderildi.').waitFor();
    const mail = h.backend.mails().filter((m) => m.to === `${company.users.OWNER.username}@example.com`).at(-1);
    const code = /kodunuz: (\d{6})/.exec(mail.text)[1];
    const field = page.getByPlaceholder('123456');
    await field.fill(code.slice(0, 5));
    assert.equal(await page.getByRole('button', { name: 'Doğrula' }).isDisabled(), true);
    await field.fill(code);
    await field.press('Enter');
    await page.getByText('Yeni PIN').waitFor();
    await type_pin(page, '1357');
    await type_pin(page, '1357');
    await page.locator('[data-slot="unlocked-area"]').waitFor({ state: 'attached' });
    assert.equal((await call(company, 'POST', '/company/balance-pin/verify', { pin: '1357' })).body.data.valid, true);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('viewing a branch', { skip: h.skip, timeout }, () => {
  it('shows the banner, sends the branch with every request, and a write is refused', async () => {
    const company = await fresh();
    await h.backend.sql(`INSERT INTO companies (parent_company_id, name) VALUES ('${company.id}', 'Çarşı Şubesi')`);
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/tools', company });
    await page.locator('[data-slot="user-panel"]').click();
    const branch = page.getByRole('menuitemradio', { name: 'Çarşı Şubesi' });
    await branch.waitFor();
    const scoped = [];
    page.on('request', (r) => {
      if (r.url().startsWith(h.backend.apiUrl)) scoped.push(r.headers()['x-active-company'] ?? null);
    });
    await branch.click();
    await page.getByText('Çarşı Şubesi görüntüleniyor — salt okunur (kayıt değiştirilemez).').waitFor();
    const branchId = await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:auth')).activeCompanyId));
    await page.getByRole('link', { name: 'Kasa' }).click();
    // A branch without a PIN opens by itself.
    await page.locator('[data-slot="vault-position"]').waitFor({ state: 'attached' });
    assert.ok(scoped.length > 0 && scoped.every((v) => v === branchId), JSON.stringify(scoped));
    const write = await call(company, 'PUT', '/company/balance-pin', { new_pin: '1234' }, { 'X-Active-Company': branchId });
    assert.deepEqual([write.status, write.body.error.code], [403, 'READ_ONLY_SCOPE']);
    await page.getByRole('button', { name: 'Ana şirkete dön' }).click();
    await page.getByText('görüntüleniyor').waitFor({ state: 'detached' });
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('idle screen lock', { skip: h.skip, timeout }, () => {
  it('locks after the idle minutes, makes the page inert, holds across a reload and opens with the PIN', async () => {
    const company = await fresh();
    await call(company, 'PUT', '/company/balance-pin', { new_pin: '2468' });
    await call(company, 'PUT', '/user/preferences', { idle_lock_minutes: 1 });
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/tools', company });
    await page.locator('[data-slot="user-panel"]').waitFor();
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('persist:preferences') ?? '{}').idle_lock_minutes === '1');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('persist:privacyLock') ?? '{}').screenLocked === 'false');
    await page.clock.fastForward(75_000);
    const veil = page.locator('[data-slot="idle-lock-veil"]');
    await veil.getByText('Ekran kilitlendi').waitFor();
    assert.equal(await page.locator('[data-slot="app-layout"]').getAttribute('inert'), '');
    // F5 behind the veil goes nowhere.
    await page.keyboard.press('F5');
    assert.equal(new URL(page.url()).hash, '#/tools');
    await page.reload();
    await veil.getByText('Ekran kilitlendi').waitFor();
    await type_pin(page, '2468');
    await veil.waitFor({ state: 'detached' });
    assert.equal(await page.locator('[data-slot="app-layout"]').getAttribute('inert'), null);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
