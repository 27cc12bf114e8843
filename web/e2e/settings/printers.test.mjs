// The printer section in Chromium with the fake desktop host and the real service: a network
// printer whose connection test fails is saved all the same (the POST body and the preference
// PUT checked), fields refused in place never reach the host, a Bluetooth printer survives a
// reload, and the default and delete of stored printers.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { QUIET_HOST } from '../lib/fakeHost.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();

const host = (answers) => ({ ...QUIET_HOST, get_scale_overview: { error: 'no scales here' }, ...answers });
const fake = (page, fn, arg) => page.evaluate(fn, arg);
const calls = (page, cmd) => fake(page, (c) => window.__vostFake.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

/** The bodies the page sent to the service for `method` and a path ending in `suffix`. */
function requests(page, method, suffix) {
  const seen = [];
  page.on('request', (r) => {
    if (r.method() === method && new URL(r.url()).pathname.endsWith(suffix)) seen.push(JSON.parse(r.postData() ?? 'null'));
  });
  return seen;
}

async function stored(token) {
  const r = await fetch(`${h.backend.apiUrl}/printer-configs`, { headers: { Authorization: `Bearer ${token}` } });
  return (await r.json()).data;
}

async function save_through_service(token, config) {
  const r = await fetch(`${h.backend.apiUrl}/printer-configs`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(config),
  });
  assert.equal(r.status, 200, await r.text());
}

const tcp_printer = (id, name) => ({
  id, name, connection: { type: 'tcp', ip: '10.0.0.9', port: 9100 }, codepage: 61, paperPreset: '80mm', dotWidth: 576,
  autoCut: true, feedLines: 0, isDefault: false, createdAt: '2026-12-18T04:00:00.000Z', fontTemplate: 'B',
});

describe('printer section', { skip: h.skip, timeout }, () => {
  it('saves a network printer whose test failed; refused fields never reach the host', async () => {
    const owner = h.company.sessions.OWNER.token;
    const { context, page, errors, missing } = await h.open('OWNER', {
      route: '/settings',
      host: host({ test_tcp_connection: { value: false }, print_test_page: { error: 'Yazıcıya bağlanılamadı' } }),
    });
    const posts = requests(page, 'POST', '/printer-configs');
    const puts = requests(page, 'PUT', '/user/preferences');
    const section = page.locator('[data-slot="printer-section"]');
    await section.getByText('Henüz yazıcı eklenmedi').waitFor();
    await section.getByRole('button', { name: 'Yazıcı Ekle' }).click();
    const dialog = page.locator('[data-dialog="add-printer"]');
    await dialog.locator('[data-kind="tcp"]').click();

    const ip = dialog.getByPlaceholder('192.168.1.100');
    const port = dialog.getByLabel('Port');
    const next = dialog.getByRole('button', { name: 'İleri' });
    for (const [address, portText] of [['999.1.1.1', '9100'], ['192.168.1.50', '0'], ['192.168.1.50', '70000']]) {
      await ip.fill(address);
      await port.fill(portText);
      assert.equal(await next.isDisabled(), true, `${address}:${portText}`);
      assert.equal(await dialog.getByRole('button', { name: 'Bağlantıyı Test Et' }).isDisabled(), true);
    }
    assert.deepEqual(await calls(page, 'test_tcp_connection'), []);

    await port.fill('9100');
    await dialog.getByRole('button', { name: 'Bağlantıyı Test Et' }).click();
    await dialog.getByText('Test başarısız olsa da devam edebilirsiniz.', { exact: false }).waitFor();
    assert.deepEqual(await calls(page, 'test_tcp_connection'), [{ ip: '192.168.1.50', port: 9100 }]);
    // Letters in the port stand for 9100; editing clears the result.
    await port.fill('abc');
    assert.equal(await dialog.locator('[data-slot="printer-tcp-result"]').count(), 0);
    await next.click();

    const save = dialog.getByRole('button', { name: 'Kaydet' });
    assert.equal(await save.isDisabled(), true, 'a name is needed');
    await dialog.getByPlaceholder('Ön Yazıcı').fill(' Kasa ');
    await dialog.getByRole('radio', { name: 'Özel', exact: true }).click();
    const width = dialog.locator('[data-slot="printer-dot-width"]');
    for (const [mm, dpi] of [['1000', '203'], ['80', '0']]) {
      await dialog.getByLabel('Kağıt Genişliği (mm)').fill(mm);
      await dialog.getByLabel('DPI').fill(dpi);
      await width.getByText("Geçersiz — 8'in katı olmalı").waitFor();
      assert.equal(await save.isDisabled(), true);
    }
    await dialog.getByLabel('DPI').fill('203');
    await dialog.getByLabel('Kağıt Genişliği (mm)').fill('58');
    assert.equal(await width.textContent(), 'Hesaplanan Dot Width: 424 dot (53 byte/satır)');
    await dialog.getByLabel('Codepage (ESC t N)').fill('300');
    await dialog.getByLabel('Kesim Öncesi Boşluk').fill('20');

    await dialog.getByRole('button', { name: 'Test Baskısı Al' }).click();
    await page.getByText('Test başarısız: Yazıcıya bağlanılamadı').waitFor();
    const [printed] = await calls(page, 'print_test_page');
    assert.deepEqual([printed.config.codepage, printed.config.feedLines, printed.config.dotWidth], [44, 12, 424]);

    await save.click();
    await page.getByText('Yazıcı kaydedildi.').waitFor();
    assert.equal(await dialog.count(), 0);
    assert.equal(posts.length, 1);
    const body = posts[0];
    assert.match(body.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.deepEqual({ ...body, id: 'x', createdAt: 'y' }, {
      id: 'x', name: 'Kasa', connection: { type: 'tcp', ip: '192.168.1.50', port: 9100 }, codepage: 44, paperPreset: 'custom',
      customPaper: { paperMm: 58, dpi: 203 }, dotWidth: 424, autoCut: true, feedLines: 12, isDefault: false, createdAt: 'y', fontTemplate: 'B',
    });
    const dot_widths = () => puts.filter((b) => 'printer_dot_width' in b);
    for (let i = 0; i < 50 && dot_widths().length === 0; i++) await page.waitForTimeout(20);
    assert.deepEqual(dot_widths(), [{ printer_dot_width: 424 }]);
    const card = section.locator('[data-slot="printer-card"]');
    await card.getByText('192.168.1.50:9100').waitFor();
    assert.equal(await card.getByText('Özel · 424 dot').count(), 1);
    // The only printer is the default.
    assert.equal(await card.getAttribute('data-default'), 'true');
    assert.equal((await stored(owner)).length, 1);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
    await fetch(`${h.backend.apiUrl}/printer-configs/${body.id}`, { method: 'DELETE', headers: { Authorization: `Bearer ${owner}` } });
  });

  it('refuses a USB id that is not hexadecimal and reads 4b8 as 1208', async () => {
    const { context, page, errors, missing } = await h.open('OWNER', { route: '/settings', host: host({ discover_usb_printers: { value: [] } }) });
    await page.locator('[data-slot="printer-section"]').getByRole('button', { name: 'Yazıcı Ekle' }).click();
    const dialog = page.locator('[data-dialog="add-printer"]');
    await dialog.locator('[data-kind="usb"]').click();
    await dialog.getByRole('button', { name: 'Listede yok — Manuel VID/PID gir' }).click();
    await dialog.getByLabel('Vendor ID (hex)').fill('xyz');
    await dialog.getByLabel('Product ID (hex)').fill('202');
    assert.equal(await dialog.getByRole('button', { name: 'İleri' }).isDisabled(), true);
    await dialog.getByLabel('Vendor ID (hex)').fill('4b8');
    await dialog.getByRole('button', { name: 'İleri' }).click();
    await dialog.getByPlaceholder('Ön Yazıcı').fill('Depo');
    await dialog.getByRole('button', { name: 'Test Baskısı Al' }).click();
    await page.waitForFunction(() => window.__vostFake.calls.some((c) => c.cmd === 'print_test_page'));
    const [printed] = await calls(page, 'print_test_page');
    assert.deepEqual(printed.config.connection, { type: 'usb', vendorId: 1208, productId: 0x202 });
    // Closing starts the dialog over at its first step.
    await page.keyboard.press('Escape');
    await page.locator('[data-slot="printer-section"]').getByRole('button', { name: 'Yazıcı Ekle' }).click();
    await dialog.getByText('Yazıcının bağlantı tipini seçin.').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('keeps a Bluetooth printer on this computer across a reload', async () => {
    const devices = [{ id: 'AA:BB:CC:DD:EE:FF', name: 'MTP-II', rssi: -58 }];
    const { context, page, errors, missing } = await h.open('OWNER', {
      route: '/settings',
      host: host({ discover_ble_printers: { value: devices }, print_test_page: { value: null } }),
    });
    const section = page.locator('[data-slot="printer-section"]');
    await section.getByRole('button', { name: 'Yazıcı Ekle' }).click();
    const dialog = page.locator('[data-dialog="add-printer"]');
    await dialog.locator('[data-kind="ble"]').click();
    await dialog.getByRole('button', { name: 'Bluetooth Yazıcıları Tara' }).click();
    await dialog.getByText('-58 dBm').waitFor();
    await dialog.getByRole('option').getByRole('button').click();
    await dialog.getByRole('button', { name: 'İleri' }).click();
    await dialog.getByPlaceholder('Ön Yazıcı').fill('Cep');
    await dialog.getByRole('radio', { name: '58mm Standart' }).click();
    await dialog.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByText('Yazıcı kaydedildi.').waitFor();

    await page.reload();
    const card = section.locator('[data-slot="ble-printer-card"]');
    await card.waitFor();
    assert.equal(await card.getByText('MTP-II').count(), 1);
    assert.equal(await card.getByText('58mm Standart · 384 dot · CP 61').count(), 1);
    // With only the Bluetooth printer the stored list is hidden.
    assert.equal(await section.getByText('Henüz yazıcı eklenmedi').count(), 0);
    assert.equal(await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:printer')).preferBle)), true);
    await card.getByRole('button', { name: 'Test Baskısı' }).click();
    await page.getByText('Test sayfası gönderildi.').waitFor();
    const [printed] = await calls(page, 'print_test_page');
    assert.deepEqual([printed.config.id, printed.config.connection], ['ble-local', { type: 'ble', deviceId: 'AA:BB:CC:DD:EE:FF', deviceName: 'MTP-II', serviceUuid: '18f0', characteristicUuid: '2af1' }]);
    await card.getByRole('button', { name: 'Kaldır' }).click();
    await page.getByText('Bluetooth yazıcı kaldırıldı.').waitFor();
    await section.getByText('Henüz yazıcı eklenmedi').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('keeps the receipt preview choice in the service and the font size on the default printer', async () => {
    const owner = h.company.sessions.OWNER.token;
    const id = '0d9e8f7a-6b5c-4d3e-a2f1-e0d9c8b7a695';
    await save_through_service(owner, { ...tcp_printer(id, 'Tezgâh'), isDefault: true });
    const { context, page, errors, missing } = await h.open('OWNER', { route: '/settings', host: host({}) });
    const puts = requests(page, 'PUT', '/user/preferences');
    const posts = requests(page, 'POST', '/printer-configs');
    const preview = page.locator('[data-slot="receipt-preview-switch"]').getByRole('switch');
    await page.locator('[data-slot="printer-card"]').waitFor();
    assert.equal(await preview.getAttribute('aria-checked'), 'true');
    await preview.click();
    await page.getByText('Kayıt sonrası fiş önizleme kapatıldı.').waitFor();
    assert.deepEqual(puts.filter((b) => 'receipt_preview_after_save' in b), [{ receipt_preview_after_save: false }]);

    const font = page.locator('[data-slot="receipt-font"]');
    await font.getByText('Tezgâh için', { exact: false }).waitFor();
    await font.getByRole('radio', { name: 'Büyük · okunaklı' }).click();
    await page.getByText('Fiş yazı boyutu güncellendi.').waitFor();
    assert.deepEqual(posts.map((b) => [b.id, b.fontTemplate]), [[id, 'A']]);

    await page.reload();
    await page.locator('[data-slot="printer-card"]').waitFor();
    await page.waitForFunction(() => document.querySelector('[data-slot="receipt-preview-switch"] [role="switch"]')?.getAttribute('aria-checked') === 'false');
    assert.equal(await font.getByRole('radio', { name: 'Büyük · okunaklı' }).getAttribute('aria-checked'), 'true');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
    await fetch(`${h.backend.apiUrl}/printer-configs/${id}`, { method: 'DELETE', headers: { Authorization: `Bearer ${owner}` } });
  });

  it('makes another printer the default and deletes one after asking', async () => {
    const owner = h.company.sessions.OWNER.token;
    const [front, back] = ['7a1c0e52-3d4f-4b8e-9c1a-2f6d8e0b5a71', 'c3b2a190-8f7e-4d6c-b5a4-93827160f5e4'];
    await save_through_service(owner, tcp_printer(front, 'Ön'));
    await save_through_service(owner, tcp_printer(back, 'Arka'));
    const { context, page, errors, missing } = await h.open('OWNER', { route: '/settings', host: host({}) });
    const cards = page.locator('[data-slot="printer-card"]');
    await cards.nth(1).waitFor();
    const defaultSwitch = (i) => cards.nth(i).getByRole('switch');
    assert.deepEqual([await defaultSwitch(0).isDisabled(), await defaultSwitch(1).isDisabled()], [true, false]);
    await defaultSwitch(1).click();
    await page.getByText('Varsayılan yazıcı güncellendi.').waitFor();
    await page.locator(`[data-printer-id="${back}"][data-default]`).waitFor();
    assert.equal(await page.locator(`[data-printer-id="${front}"][data-default]`).count(), 0);

    await cards.nth(0).getByRole('button', { name: 'Sil' }).click();
    await cards.nth(0).getByText('Emin misiniz?').waitFor();
    await cards.nth(0).getByRole('button', { name: 'İptal' }).click();
    await cards.nth(0).getByRole('button', { name: 'Sil' }).click();
    await cards.nth(0).getByRole('button', { name: 'Sil' }).click();
    await page.getByText('Yazıcı silindi.').waitFor();
    await page.locator(`[data-printer-id="${front}"]`).waitFor({ state: 'detached' });
    assert.deepEqual((await stored(owner)).map((p) => [p.name, p.isDefault]), [['Arka', true]]);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
