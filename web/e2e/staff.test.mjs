// The staff screens in Chromium against the real service: a member made through the dialog with
// an advance and a deduction and their running balances; the staff receipt printed through the
// fake host; the weekly payroll opening the wizard with one expense row per member and saved;
// archive and restore; a viewer's write refused by the service.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, it } from 'node:test';
import { QUIET_HOST } from './lib/fakeHost.mjs';
import { screen_tests, timeout } from './lib/screen.mjs';

const h = screen_tests();

async function service(method, path, body, role = 'OWNER') {
  const r = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { Authorization: `Bearer ${h.company.sessions[role].token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await r.text();
  assert.ok(r.ok, `${method} ${path}: ${r.status} ${text}`);
  return text ? JSON.parse(text).data : null;
}

const open = (role, options) => h.open(role, options);

const member = (name, extra = {}) => service('POST', '/personnel', { name, role: 'STAFF', weekly_salary_try: 0, ...extra });

describe('staff', { skip: h.skip, timeout }, () => {
  it('a member made in the dialog takes an advance and a deduction; the table counts back from the net', async () => {
    const { page, context, errors, missing } = await open('OWNER', { route: '/personnel' });
    page.setDefaultTimeout(8000);
    await page.keyboard.press('F2');
    const dialog = page.locator('[data-dialog="staff-member"]');
    await dialog.getByPlaceholder('Personel adı ve soyadı').fill('  Hüseyin Çelik ');
    await dialog.getByRole('radio', { name: /Usta/ }).click();
    await dialog.getByRole('textbox', { name: 'Haftalık Ücret (₺)' }).fill('abc');
    const sent = [];
    page.on('request', (r) => {
      if (r.method() === 'POST' && r.url().endsWith('/personnel')) sent.push(JSON.parse(r.postData()));
    });
    await dialog.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByText('Personel eklendi.').waitFor();
    assert.deepEqual(sent, [{ name: 'Hüseyin Çelik', role: 'CRAFTSMAN', weekly_salary_try: 0 }]);

    await page.locator('[data-slot="staff-card"]', { hasText: 'Hüseyin Çelik' }).click();
    await page.locator('[data-screen="personnel-detail"] h1', { hasText: 'Hüseyin Çelik' }).waitFor();
    await page.getByText('Henüz avans ya da kesinti yok').waitFor();
    for (const [kind, amount, date] of [
      ['Avans', '100', '2026-12-01'],
      ['Kesinti', '30', '2026-12-05'],
    ]) {
      await page.getByRole('button', { name: 'Avans / Kesinti Ekle' }).first().click();
      const entry = page.locator('[data-dialog="advance"]');
      await entry.getByRole('radio', { name: kind }).click();
      const save = entry.getByRole('button', { name: 'Kaydet' });
      await entry.getByRole('textbox', { name: 'Tutar (₺)' }).fill('0');
      assert.equal(await save.isDisabled(), true);
      await entry.getByRole('textbox', { name: 'Tutar (₺)' }).fill(amount);
      await entry.getByLabel('Tarih').fill(date);
      await save.click();
      await page.getByText(kind === 'Avans' ? 'Avans kaydedildi.' : 'Kesinti kaydedildi.').waitFor();
    }
    const rows = page.locator('[data-slot="advance-row"]');
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="advance-row"]').length === 2);
    assert.deepEqual(await rows.locator('[data-slot="advance-balance"]').allTextContents(), ['100,00', '70,00']);
    await page.locator('[data-slot="net-balance"]', { hasText: '+₺70,00' }).waitFor();
    await page.getByText('Personelde açık avans — maaştan kesilecek').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('prints an entry’s staff receipt through the desktop host', async () => {
    const m = await member('Fiş Personeli');
    await service('POST', `/personnel/${m.id}/advances`, { amount: 250, type: 'ADVANCE', date: '2026-12-10', notes: 'Bayram' });
    await service('POST', '/printer-configs', {
      id: randomUUID(), name: 'Kasa', connection: { type: 'tcp', ip: '127.0.0.1', port: 9100 }, codepage: 61, paperPreset: '80mm',
      dotWidth: 576, autoCut: true, feedLines: 3, isDefault: true, createdAt: '2026-12-18T04:00:00.000Z', fontTemplate: 'A',
    });
    const { page, context, errors, missing } = await open('OWNER', { route: `/personnel/${m.id}`, host: { ...QUIET_HOST, print_raw_escpos: { value: null } } });
    page.setDefaultTimeout(8000);
    await page.getByRole('button', { name: 'Fiş Yazdır' }).click();
    const dialog = page.locator('[data-dialog="receipt"]');
    await dialog.getByText('Personel Fiş Önizleme').waitFor();
    await dialog.locator('[data-slot="receipt-preview"] img').waitFor();
    await dialog.getByRole('button', { name: 'Yazdır' }).click();
    await page.getByText('Fiş yazıcıya gönderildi.').waitFor();
    const sent = await page.evaluate(() => window.__vostFake.calls.filter((c) => c.cmd === 'print_raw_escpos').map((c) => c.args.base64Escpos));
    assert.equal(sent.length, 1);
    const bytes = Buffer.from(sent[0], 'base64').toString('latin1');
    assert.match(bytes, /Fi\S Personeli/);
    assert.match(bytes, /Bayram/);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('the weekly payroll opens the wizard with one expense row per paid member, and it saves', async () => {
    const expense = await service('POST', '/accounts', { name: 'Personel Giderleri', type: 'EXPENSE', code: 'GDR' });
    await member('Bordro Bir', { weekly_salary_try: 5000 });
    await member('Bordro İki', { weekly_salary_try: 2500 });
    const { page, context, errors, missing } = await open('OWNER', { route: '/personnel' });
    page.setDefaultTimeout(8000);
    await page.getByRole('button', { name: 'Haftalık Ödeme' }).click();
    const dialog = page.locator('[data-dialog="payroll"]');
    await dialog.getByRole('textbox', { name: 'Kur (₺ / HAS)' }).fill('2500');
    await dialog.getByText('2,000 gr HAS').waitFor();
    await dialog.getByRole('combobox').selectOption({ label: 'Personel Giderleri [GDR]' });
    await dialog.getByRole('button', { name: 'Gider Girişini Aç' }).click();
    const grid = page.locator('[data-slot="wizard-grid"]');
    await grid.waitFor();
    const productNames = await grid.locator('[data-slot="wizard-row"] [data-field="productName"]').evaluateAll((cells) => cells.map((c) => (c.querySelector('input') ?? c).value));
    assert.deepEqual(productNames.filter((n) => n.startsWith('Bordro')).sort(), ['Bordro Bir — Haftalık Ücret', 'Bordro İki — Haftalık Ücret']);
    const sent = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/transactions/bulk')) sent.push(JSON.parse(r.postData()));
    });
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction(() => !document.querySelector('[data-slot="wizard-grid"]'));
    const lines = sent[0].transactions.flatMap((tx) => tx.lines.map((l) => [tx.account_id, tx.type, l.product_name, l.weight_grams]));
    assert.deepEqual(
      lines.filter((l) => String(l[2]).startsWith('Bordro')).sort(),
      [
        [expense.id, 'EXPENSE_ENTRY', 'Bordro Bir — Haftalık Ücret', 2],
        [expense.id, 'EXPENSE_ENTRY', 'Bordro İki — Haftalık Ücret', 1],
      ],
    );
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('pages 12 entries oldest first, falls back to the last page after a delete, and raises the wage', async () => {
    const m = await member('Sayfa Personeli', { weekly_salary_try: 1000 });
    for (let day = 1; day <= 13; day++) {
      await service('POST', `/personnel/${m.id}/advances`, { amount: day, type: 'ADVANCE', date: `2026-11-${String(day).padStart(2, '0')}` });
    }
    const { page, context, errors, missing } = await open('OWNER', { route: `/personnel/${m.id}` });
    page.setDefaultTimeout(8000);
    const amounts = () => page.locator('[data-slot="advance-amount"]').allTextContents();
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="advance-row"]').length === 12);
    assert.deepEqual((await amounts()).slice(0, 2), ['1,00', '2,00']);
    await page.locator('[data-slot="advance-totals"]', { hasText: 'tüm kayıtlar' }).waitFor();
    await page.locator('[data-action="next"]').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="advance-row"]').length === 1);
    assert.deepEqual(await page.locator('[data-slot="advance-balance"]').allTextContents(), ['91,00']);
    await page.getByRole('button', { name: 'Kaydı Sil' }).click();
    await page.getByText('Avans kaydı kalıcı olarak silinecek. Bu işlem geri alınamaz.').waitFor();
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: 'Sil' }).click();
    await page.getByText('Kayıt silindi.').waitFor();
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="advance-row"]').length === 12);

    await page.getByRole('button', { name: 'Ücret Güncelle' }).click();
    const wage = page.locator('[data-dialog="wage"]');
    await wage.getByRole('textbox', { name: 'Zam Oranı (%)' }).fill('10');
    assert.equal(await wage.getByRole('textbox', { name: 'Yeni Haftalık Ücret (₺)' }).inputValue(), '1100.00');
    await wage.getByRole('textbox', { name: 'Yeni Haftalık Ücret (₺)' }).fill('-1');
    assert.equal(await wage.getByRole('button', { name: 'Güncelle' }).isDisabled(), true);
    await wage.getByRole('textbox', { name: 'Yeni Haftalık Ücret (₺)' }).fill('1200');
    assert.equal(await wage.getByRole('textbox', { name: 'Zam Oranı (%)' }).inputValue(), '20.00');
    await wage.getByRole('button', { name: 'Güncelle' }).click();
    await page.getByText('Haftalık ücret güncellendi: ₺1.200,00').waitFor();
    await page.locator('[data-slot="weekly-wage"]', { hasText: '₺1.200' }).waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('archives a member and restores it from the archive view', async () => {
    await member('Arşiv Adayı');
    const { page, context, errors, missing } = await open('OWNER', { route: '/personnel' });
    page.setDefaultTimeout(8000);
    const card = () => page.locator('[data-slot="staff-card"]', { hasText: 'Arşiv Adayı' });
    await card().getByRole('button', { name: 'Arşivle' }).click();
    await page.getByText('Arşiv Adayı kaydı pasife alınacaktır.').waitFor();
    assert.equal(await page.getByText('Bu işlem geri alınamaz').count(), 0);
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: 'Arşivle' }).click();
    await page.getByText('Personel pasife alındı.').waitFor();
    await card().waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Liste seçenekleri' }).click();
    await page.getByRole('menuitemradio', { name: 'Arşiv' }).click();
    await card().getByText('Pasif').waitFor();
    assert.equal(await page.locator('[data-slot="staff-card"]:not([data-archived])').count(), 0);
    await card().getByRole('button', { name: 'Arşivden çıkar' }).click();
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: 'Arşivden çıkar' }).click();
    await page.getByText('Personel yeniden aktif edildi.').waitFor();
    await card().waitFor({ state: 'detached' });
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a viewer may open the dialog, and the service’s refusal reaches it as a toast', async () => {
    const { page, context, errors, missing } = await open('VIEWER', { route: '/personnel' });
    page.setDefaultTimeout(8000);
    assert.equal(await page.getByRole('button', { name: 'Arşivle' }).count(), 0);
    await page.getByRole('button', { name: /Personel Ekle/ }).click();
    const dialog = page.locator('[data-dialog="staff-member"]');
    await dialog.getByPlaceholder('Personel adı ve soyadı').fill('İzinsiz Kayıt');
    await dialog.getByRole('button', { name: 'Kaydet' }).click();
    await page.locator('[data-sonner-toast][data-type="error"]').waitFor();
    assert.equal(await dialog.isVisible(), true);
    assert.equal((await service('GET', '/personnel?search=İzinsiz')).length, 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
