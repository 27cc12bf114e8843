// The notification panel, the report dialog and the preferences in Chromium against the real
// brenvika-api: an unread count above 99, the tabs and rows by role, a stale title, clearing
// after the question; a daily summary opened as its card with the way to the reports; a threshold
// saved on Enter and one out of range left unsaved.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { seed_company } from '../lib/backend.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();
let seeded = 0;

const fresh = () => seed_company(h.backend, { name: `Bildirim Kuyumcu ${++seeded}`, prefix: `n${seeded}` });

/** `count` unread notifications of `type`, already shown as toasts (so none pops up). */
const notify = (company, type, count, { title = 'Bildirim', payload = {} } = {}) =>
  h.backend.sql(`INSERT INTO notifications (company_id, type, title, body, payload, is_view_on_toast, created_at)
    SELECT '${company.id}', '${type}', '${title}', 'Ayrıntı', '${JSON.stringify(payload)}'::jsonb, true, now() - g * interval '1 minute'
    FROM generate_series(1, ${count}) g RETURNING id`);

const bell = (page) => page.locator('[data-slot="notification-bell"]');
const panel = (page) => page.locator('[data-slot="notification-panel"]');
const tabs = async (page) => (await panel(page).getByRole('tab').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim());

describe('notification panel', { skip: h.skip, timeout: 3 * timeout }, () => {
  it('reads 99+ for 150 unread, counts per tab, strikes a stale title and clears after asking', async () => {
    const company = await fresh();
    await notify(company, 'LARGE_TRANSACTION', 140);
    await notify(company, 'WORKSHOP_GOLD_GIVEN', 10);
    const [original] = (await notify(company, 'CROSS_COMPANY_TRANSACTION', 1, { title: 'Eski kayıt' })).split('\n');
    await notify(company, 'CROSS_COMPANY_TRANSACTION_UPDATED', 1, { title: 'Yeni kayıt', payload: { supersedes_notification_id: original } });
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/settings', company });
    await bell(page).filter({ hasText: '99+' }).waitFor();

    await bell(page).click();
    await panel(page).getByRole('tab').first().waitFor();
    // The list holds the 50 newest: the two partner ones, 38 large transactions and the 10 workshop ones.
    assert.deepEqual(await tabs(page), ['Tümü 50', 'Hesap 40', 'Atölye 10', 'Sistem']);
    const stale = panel(page).locator('.bv-notif-row').filter({ hasText: 'Eski kayıt' });
    assert.equal(await stale.locator('.bv-notif-title').evaluate((e) => getComputedStyle(e).textDecorationLine), 'line-through');
    assert.equal(await stale.locator('[data-slot="badge"]').innerText(), 'Güncellendi');
    await panel(page).getByRole('tab', { name: /Sistem/ }).click();
    await panel(page).getByText('Bu kategoride bildirim yok').waitFor();

    await panel(page).getByRole('button', { name: 'Temizle' }).click();
    const ask = page.getByRole('dialog');
    await ask.getByText('Tüm bildirimler kalıcı olarak silinecektir. Bu işlem geri alınamaz.').waitFor();
    await ask.getByRole('button', { name: 'Temizle' }).click();
    await ask.waitFor({ state: 'detached' });
    await bell(page).filter({ hasText: '99+' }).waitFor({ state: 'detached' });
    assert.equal(await h.backend.sql(`SELECT count(*) FROM notifications WHERE company_id = '${company.id}'`), '0');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('shows a craftsman only the workshop notifications and their two tabs', async () => {
    const company = await fresh();
    await notify(company, 'LARGE_TRANSACTION', 3);
    await notify(company, 'FIRE_THRESHOLD_EXCEEDED', 2, { title: 'Fire yüksek' });
    const { page, context, errors, missing } = await h.open('CRAFTSMAN', { route: '/workshops', company });
    await bell(page).click();
    await panel(page).getByRole('tab').first().waitFor();
    assert.deepEqual(await tabs(page), ['Tümü 2', 'Atölye 2']);
    assert.deepEqual(await panel(page).locator('.bv-notif-title').allInnerTexts(), ['Fire yüksek', 'Fire yüksek']);
    // Only the owner deletes or clears.
    assert.equal(await panel(page).getByRole('button', { name: 'Temizle' }).count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('opens a daily summary as its card, and "Detaylı Takip" opens the reports', async () => {
    const company = await fresh();
    const payload = { report: 'daily_transaction_summary', transaction_count: 3, gold_in_grams: 2, gold_out_grams: 5, profit: [], period: 'day' };
    await notify(company, 'DAILY_TRANSACTION_SUMMARY', 1, { title: 'Günlük özet', payload });
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/settings', company });
    await bell(page).click();
    await panel(page).getByText('Günlük özet').click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('[data-block="customer"]').waitFor();
    assert.equal(await dialog.locator('[data-block="customer"] h3').textContent(), 'Bugünün Hareketleri · Müşteri Cari');
    // Without profit or open accounts the card starts with the customer block.
    assert.equal(await dialog.locator('[data-block]').first().getAttribute('data-block'), 'customer');
    assert.match(await dialog.locator('[data-block="customer"]').textContent(), /Net Altın\+3,00 gr/);
    await dialog.getByRole('button', { name: 'Detaylı Takip' }).click();
    await page.locator('[data-screen="reports"]').waitFor();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('notification preferences', { skip: h.skip, timeout }, () => {
  it('saves a threshold on Enter when in range and changed; 0 and 366 are not saved', async () => {
    const company = await fresh();
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/settings', company });
    const row = page.locator('[data-type="BACKUP_OVERDUE"]');
    const field = row.getByLabel('Eşik süresi:');
    await field.waitFor();
    const save = row.getByRole('button', { name: 'Kaydet' });
    for (const typed of ['0', '366', '7']) {
      await field.fill(typed);
      assert.equal(await save.isDisabled(), true, typed);
    }
    // Letters are not taken.
    await field.fill('');
    await field.type('3a0');
    assert.equal(await field.inputValue(), '30');
    await field.press('Enter');
    await page.getByText('Bildirim ayarı güncellendi').waitFor();
    const stored = await h.backend.sql(`SELECT threshold_days FROM notification_preferences WHERE company_id = '${company.id}' AND type = 'BACKUP_OVERDUE'`);
    assert.equal(stored, '30');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
