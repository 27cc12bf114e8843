// A transaction's receipt opened from the transactions list, in Chromium against the real service
// with the fake desktop host: no stored printer sends nothing; printing sends ESC/POS bytes with
// the printer's configuration as stored; Ctrl+P prints and Escape closes; sharing writes the
// image through the host in the desktop window and downloads it in a plain browser.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, it } from 'node:test';
import { QUIET_HOST } from '../lib/fakeHost.mjs';
import { START_TIME, screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();

const host = (answers = {}) => ({ ...QUIET_HOST, print_raw_escpos: { value: null }, write_share_png: { value: '/root/Downloads/x.png' }, ...answers });
const calls = (page, cmd) => page.evaluate((c) => window.__vostFake.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

async function service(method, path, body) {
  const r = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { Authorization: `Bearer ${h.company.sessions.OWNER.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await r.text();
  assert.ok(r.ok, `${method} ${path}: ${r.status} ${text}`);
  return text ? JSON.parse(text).data : null;
}

let documentNo = null;
async function transaction() {
  if (documentNo !== null) return documentNo;
  // The service has no operation that makes an account yet.
  const account = await h.backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${h.company.id}', 'Şükrü Ağaoğlu', 'CUSTOMER') RETURNING id`);
  h.setNow(START_TIME);
  const tx = await service('POST', '/transactions', {
    type: 'GOLD_RECEIVED',
    account_id: account,
    lines: [{ line_type: 'GOLD', direction: 'IN', product_name: 'Çiçek Ürünleri', weight_grams: 10, millesimal_fineness: 916 }],
  });
  documentNo = tx.document_no;
  return documentNo;
}

const seen_tours = (page) => page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:onboarding') ?? '{"seenTours":"[]"}').seenTours));

async function open_receipt({ receiptLabel = 'Fiş', documentNo: chosen, ...options }) {
  const no = chosen ?? (await transaction());
  const opened = await h.open('OWNER', { route: '/transactions', ...options });
  const { page } = opened;
  page.setDefaultTimeout(8000);
  const row = page.locator('[data-slot="transaction-row"]').filter({ has: page.locator('[data-column="documentNo"]', { hasText: `#${no}` }) });
  await row.getByRole('button', { name: receiptLabel }).click();
  const dialog = page.locator('[data-dialog="receipt"]');
  await dialog.locator('[data-slot="receipt-preview"] img').waitFor();
  return { ...opened, dialog, no };
}

// The preview's text: the drawing holds one element per character, blanks as no-break spaces.
const svg_text = (src) =>
  decodeURIComponent(src.replace(/^data:[^,]*,/, ''))
    .replace(/<\/text>/g, '\n')
    .replace(/<[^>]+>/g, '')
    .replace(/&#xa0;/g, ' ');
const preview = async (dialog) => svg_text(await dialog.locator('[data-slot="receipt-preview"] img').getAttribute('src'));

const hex = (base64) => Buffer.from(base64, 'base64').toString('hex');

describe('transaction receipt', { skip: h.skip, timeout }, () => {
  it('starts its tour once, over the open dialog, which stays usable after "Turu atla"', async () => {
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host(), tours: [] });
    const bubble = page.locator('.bv-tour');
    await bubble.waitFor();
    assert.match(await bubble.innerText(), /Fiş Ön İzleme/);
    assert.match(await bubble.innerText(), /1 \/ 3/);
    await bubble.getByRole('button', { name: 'İleri' }).click();
    await bubble.getByText('2 / 3').waitFor();
    assert.match(await bubble.innerText(), /Paylaş/);
    await bubble.getByRole('button', { name: 'Turu atla' }).click();
    await bubble.waitFor({ state: 'detached' });
    assert.ok(await dialog.isVisible(), 'the dialog stays open behind the tour');
    assert.ok((await seen_tours(page)).includes('receipt'));
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.locator('[data-slot="transaction-row"]').first().getByRole('button', { name: 'Fiş' }).click();
    await dialog.locator('[data-slot="receipt-preview"] img').waitFor();
    await page.waitForTimeout(300);
    assert.equal(await bubble.count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('without a stored printer plays the error and sends nothing', async () => {
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host() });
    await dialog.getByRole('button', { name: 'Yazdır' }).click();
    await page.getByText('Kayıtlı yazıcı bulunamadı. Önce yazıcı ekleyin.').waitFor();
    assert.deepEqual(await calls(page, 'print_raw_escpos'), []);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('prints to the default stored printer: ESC/POS from ESC @, the configuration as stored', async () => {
    const id = randomUUID();
    const printer = {
      id, name: 'Kasa', connection: { type: 'tcp', ip: '127.0.0.1', port: 9100 }, codepage: 61, paperPreset: '80mm',
      dotWidth: 576, autoCut: true, feedLines: 3, isDefault: true, createdAt: '2026-12-18T04:00:00.000Z', fontTemplate: 'A',
    };
    await service('POST', '/printer-configs', printer);
    const [stored] = (await service('GET', '/printer-configs')).filter((p) => p.id === id);
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host() });
    await dialog.getByRole('button', { name: 'Yazdır' }).click();
    await page.getByText('Fiş yazıcıya gönderildi.').waitFor();
    const [sent] = await calls(page, 'print_raw_escpos');
    assert.deepEqual(sent.config, stored);
    const bytes = hex(sent.base64Escpos);
    assert.ok(bytes.startsWith('1b401c2e1d61001b4d311b20001b33001b7b00'), bytes.slice(0, 60));
    // Font A keeps the Turkish letters in code page 857: "İŞLEM FİŞİ".
    assert.ok(bytes.includes('989e4c454d2046989e98'), 'the title in code page 857');
    // The printer's three feed lines, then the cut.
    assert.ok(/(1b2d301b45301d42301d21001b4d30(?:(?!0a).)*?0a){3}1d5642001d7231$/.test(bytes), 'three fed lines, then the cut');
    assert.equal(Buffer.from(sent.base64Escpos, 'base64').toString('base64'), sent.base64Escpos, 'padded base64');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('prints the Turkish receipt from an Azerbaijani interface', async () => {
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host(), language: 'az', receiptLabel: 'Qəbz' });
    await dialog.getByRole('button', { name: 'Çap et' }).click();
    await page.getByText('Qəbz printerə göndərildi.').waitFor();
    const sent = (await calls(page, 'print_raw_escpos')).at(-1);
    // "İŞLEM FİŞİ" and the type "Altın Alındı" in code page 857.
    assert.ok(hex(sent.base64Escpos).includes('989e4c454d2046989e98'), 'the Turkish title');
    assert.ok(hex(sent.base64Escpos).includes('416c748d6e20416c8d6e648d'), 'the Turkish type label');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('prints with Ctrl+P and closes with Escape while the dialog is open', async () => {
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host() });
    await page.keyboard.press('Control+p');
    await page.getByText('Fiş yazıcıya gönderildi.').waitFor();
    assert.equal((await calls(page, 'print_raw_escpos')).length, 1);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    // Closed, Ctrl+P prints nothing more.
    await page.keyboard.press('Control+p');
    await page.waitForTimeout(300);
    assert.equal((await calls(page, 'print_raw_escpos')).length, 1);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a failed print shows the host’s text', async () => {
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host({ print_raw_escpos: { error: 'TCP bağlantısı kurulamadı: refused' } }) });
    await dialog.getByRole('button', { name: 'Yazdır' }).click();
    await page.getByText('Fiş yazdırılamadı: TCP bağlantısı kurulamadı: refused').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('shares the image through the host in the desktop window', async () => {
    const { page, context, dialog, no, errors, missing } = await open_receipt({ host: host() });
    await dialog.getByRole('button', { name: 'Paylaş' }).click();
    await page.getByText('Fiş görseli indirildi.').waitFor();
    const [written] = await calls(page, 'write_share_png');
    assert.equal(written.filename, `Fiş_#${no}.png`);
    assert.equal(Buffer.from(written.base64Data, 'base64').subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('downloads the image in a plain browser', async () => {
    const { page, context, dialog, no, errors, missing } = await open_receipt({ host: null });
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Paylaş' }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), `Fiş_#${no}.png`);
    await page.getByText('Fiş görseli indirildi.').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('names the workshop of a transaction on a workshop’s account, and no workshop otherwise', async () => {
    const workshop = await service('POST', '/workshops', { name: 'Kapalıçarşı Döküm', create_account: true });
    h.setNow(START_TIME);
    const tx = await service('POST', '/transactions', {
      type: 'GOLD_GIVEN',
      account_id: workshop.linked_account_ids[0],
      lines: [{ line_type: 'GOLD', direction: 'OUT', product_name: 'Bilezik', weight_grams: 5, millesimal_fineness: 1000 }],
    });
    const { page, context, dialog, errors, missing } = await open_receipt({ host: host(), documentNo: tx.document_no });
    // The workshops arrive after the transaction: the preview is drawn again with the row.
    let text = await preview(dialog);
    for (let i = 0; i < 40 && !text.includes('Atölye'); i += 1) {
      await page.waitForTimeout(200);
      text = await preview(dialog);
    }
    assert.match(text, /Atölye +:\nKapalıçarşı Döküm/);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await context.close();

    const customer = await open_receipt({ host: host() });
    const plain = await preview(customer.dialog);
    assert.doesNotMatch(plain, /Atölye/);
    assert.deepEqual([errors, missing, customer.errors, customer.missing], [[], [], [], []]);
    await customer.context.close();
  });
});
