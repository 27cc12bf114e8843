// The frame of the signed-in screens in Chromium against the real brenvika-api: the side
// navigation by role, and signing out from the user panel.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { sign_in } from '../lib/backend.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();

const entries = (page) => page.locator('[data-tour="dashboard.sidebar"] [data-slot="sidebar-menu-button"]').allInnerTexts();

describe('side navigation', { skip: h.skip, timeout }, () => {
  it('shows each role its entries, the current one marked', async () => {
    const cases = [
      ['OWNER', '/accounts', ['Ana Sayfa', 'Üretim', 'Cari Hesaplar', 'İşlemler', 'Kasa', 'Raporlar', 'Personel', 'Araçlar'], 'Cari Hesaplar'],
      ['CRAFTSMAN', '/workshops', ['Üretim', 'Araçlar'], 'Üretim'],
    ];
    for (const [role, route, expected, current] of cases) {
      const { page, context, errors, missing } = await h.open(role, { route });
      await page.locator('[data-slot="user-panel"]').waitFor();
      assert.deepEqual(await entries(page), expected, role);
      assert.equal(await page.locator('[aria-current="page"]').innerText(), current, role);
      assert.equal(await page.getByRole('link', { name: 'Ayarlar' }).count(), role === 'CRAFTSMAN' ? 0 : 1, role);
      assert.deepEqual([errors, missing], [[], []]);
      await context.close();
    }
  });

  it('moves to the chosen entry', async () => {
    const { page, context } = await h.open('OWNER', { route: '/' });
    await page.getByRole('link', { name: 'Kasa' }).click();
    await page.locator('[data-screen="vault"]').waitFor({ state: 'attached' });
    assert.equal(await page.getByRole('heading', { level: 1 }).innerText(), 'Kasa');
    await context.close();
  });
});

describe('signing out from the user panel', { skip: h.skip, timeout }, () => {
  it('ends the session at the service and lands on the sign-in page', async () => {
    // A session of its own, so that the seeded one stays usable for the other tests.
    const session = await sign_in(h.backend, h.company.users.OWNER.username);
    const company = { ...h.company, sessions: { ...h.company.sessions, OWNER: session } };
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/', company, language: 'en' });
    await page.locator('[data-slot="user-panel"]').click();
    await page.getByRole('menuitem', { name: 'Sign Out' }).click();
    await page.waitForURL(/#\/login$/);
    const me = await fetch(`${h.backend.apiUrl}/auth/me`, { headers: { Authorization: `Bearer ${session.token}` } });
    assert.equal(me.status, 401);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('global shortcuts', { skip: h.skip, timeout }, () => {
  it('F5 opens the vault without reloading, Alt+← goes back, Ctrl+1 home', async () => {
    // Not from the tools page: there F5 is the melt calculator's own key.
    const { page, context, errors } = await h.open('OWNER', { route: '/settings' });
    await page.evaluate(() => (window.__notReloaded = true));
    const steps = [
      ['F5', '/vault'],
      ['Alt+ArrowLeft', '/settings'],
      ['F4', '/accounts'],
      ['Control+1', '/'],
      ['Meta+4', '/transactions'],
      ['F3', '/workshops'],
    ];
    for (const [key, route] of steps) {
      await page.keyboard.press(key);
      await page.waitForURL((url) => url.hash === `#${route}`);
    }
    assert.equal(await page.evaluate(() => window.__notReloaded), true);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('command palette', { skip: h.skip, timeout }, () => {
  it('finds by the folded text, shows the wizard key, and goes where chosen', async () => {
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/tools' });
    await page.keyboard.press('Control+k');
    const input = page.getByPlaceholder('Sayfa, atölye, cari veya komut ara...');
    await input.fill('islem');
    const action = page.getByRole('option', { name: /Yeni İşlem Başlat/ });
    assert.match(await action.innerText(), /F2/);
    assert.equal(await page.getByRole('option', { name: /^İşlemler/ }).count(), 1);
    // Shortcut keys in the palette's text field stay there: no page change, no wizard.
    await input.press('F4');
    await input.press('F2');
    assert.equal(new URL(page.url()).hash, '#/tools');
    assert.equal(await page.locator('[data-dialog="wizard-picker"]').count(), 0);
    await input.fill('kasa');
    await page.getByRole('option', { name: /^Kasa/ }).click();
    await page.waitForURL((url) => url.hash === '#/vault');
    assert.equal(await page.locator('[data-slot="command-palette"]').count(), 0);
    await page.keyboard.press('Meta+k');
    await page.getByPlaceholder('Sayfa, atölye, cari veya komut ara...').fill('qqqq');
    await page.getByText('Sonuç bulunamadı.').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('offers a craftsman only the workshops page', async () => {
    const { page, context } = await h.open('CRAFTSMAN', { route: '/workshops' });
    await page.getByRole('button', { name: /Ara veya komut çalıştır/ }).click();
    await page.getByPlaceholder('Sayfa, atölye, cari veya komut ara...').waitFor();
    assert.deepEqual(await page.locator('[cmdk-group-heading]').allInnerTexts(), ['Sayfalar']);
    assert.deepEqual(await page.getByRole('option').allInnerTexts(), ['Atölyeler']);
    await context.close();
  });
});
