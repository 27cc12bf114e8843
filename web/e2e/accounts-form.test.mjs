// The account dialog, the company link, the trade and risk cards, the list's risk stamps and the
// labour-rate panel in Chromium against the real brenvika-api and PostgreSQL, hosted by the
// test page e2e/accounts-form/ until the account screens host them.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { serve_accounts_form } from './lib/accountsFormHarness.mjs';
import { API_EXE, backend_available, persisted_auth, seed_company, start_backend } from './lib/backend.mjs';
import { START_TIME, launch_chromium, open_context, timeout } from './lib/interface.mjs';

const skip = backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`;
const h = { origin: null, backend: null, browser: null, company: null };
let served;

before(async () => {
  if (skip) return;
  [served, h.browser] = await Promise.all([serve_accounts_form(), launch_chromium()]);
  h.origin = served.origin;
  h.backend = await start_backend({ origins: [served.origin] });
  h.company = await seed_company(h.backend);
}, { timeout });

after(async () => {
  await h.browser?.close();
  await Promise.all([served?.close(), h.backend?.stop()]);
});

/** A call of the service as the owner; resolves to the answer's data. */
async function api(method, path, body, expected = [200, 201, 204]) {
  const r = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { Authorization: `Bearer ${h.company.sessions.OWNER.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await r.text();
  assert.ok(expected.includes(r.status), `${method} ${path}: ${r.status} ${text}`);
  return text ? JSON.parse(text).data : null;
}

const customer = (name, extra = {}) => api('POST', '/accounts', { name, type: 'CUSTOMER', notifications_muted: false, phone: '+905321112233', ...extra });

/** The test page signed in as the owner, showing `view` (with `account`), and the PUT/POST bodies it sends. */
async function open(view, { account, now = START_TIME } = {}) {
  h.backend.setNow(now);
  const storage = {
    vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: h.backend.apiUrl }),
    'persist:settings': JSON.stringify({ locale: '"tr"', _persist: '{"version":-1,"rehydrated":true}' }),
    'persist:auth': persisted_auth(h.company.sessions.OWNER),
  };
  const seed = (s) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
  };
  const opened = await open_context(h.browser, { init: [[seed, storage]], clock: now });
  const { page } = opened;
  page.setDefaultTimeout(15_000);
  opened.sent = [];
  page.on('request', (r) => {
    if (r.url().startsWith(h.backend.apiUrl) && ['POST', 'PUT', 'DELETE'].includes(r.method())) {
      opened.sent.push({ method: r.method(), path: r.url().slice(h.backend.apiUrl.length), body: r.postDataJSON() });
    }
  });
  opened.missing = [];
  page.on('console', (m) => {
    if (m.text().startsWith('[i18n] missing')) opened.missing.push(m.text());
  });
  const query = new URLSearchParams({ view, ...(account ? { account } : {}) });
  await page.goto(`${served.origin}/?${query}`);
  await page.locator(`[data-screen="harness-${view}"]`).waitFor({ state: 'attached' });
  return opened;
}

async function open_form(page) {
  await page.locator('[data-action="open-form"]:not([disabled])').click();
  const dialog = page.locator('[data-dialog="account-form"]');
  await dialog.locator('[data-slot="account-form"]').waitFor();
  return dialog;
}

const toast = (page, text) => page.locator('[data-sonner-toast]', { hasText: text }).first().waitFor();

describe('the account dialog', { skip, timeout }, () => {
  it('a new workshop starts muted, a customer chosen before the switch is touched unmutes it, and the record is saved so', async () => {
    const { page, context, errors, missing, sent } = await open('form');
    const dialog = await open_form(page);
    const notifications = dialog.locator('[data-field="notifications"]');
    await dialog.getByLabel('Tip *').selectOption('WORKSHOP');
    assert.equal(await notifications.getAttribute('aria-checked'), 'false');
    await dialog.getByText('Bu carinin işlemleri bildirim göndermez.').waitFor();
    // A workshop keeps no prior period.
    assert.equal(await dialog.getByText('Önceki Dönem (Devir) — İsteğe Bağlı').count(), 0);
    await dialog.getByLabel('Tip *').selectOption('CUSTOMER');
    assert.equal(await notifications.getAttribute('aria-checked'), 'true');
    // Touched: the type no longer moves it.
    await notifications.click();
    await dialog.getByLabel('Tip *').selectOption('PARTNER');
    await dialog.getByLabel('Tip *').selectOption('CUSTOMER');
    assert.equal(await notifications.getAttribute('aria-checked'), 'false');
    await notifications.click();

    const save = dialog.getByRole('button', { name: 'Ekle' });
    await dialog.getByLabel('Ad / Unvan *').fill('  Yeni Müşteri  ');
    assert.equal(await save.isDisabled(), true, 'no phone yet');
    await dialog.getByLabel('Telefon *').pressSequentially('0532abc1234567890');
    assert.equal(await dialog.getByLabel('Telefon *').inputValue(), '532 123 45 67');
    await save.click();
    await toast(page, 'Hesap eklendi.');
    await dialog.waitFor({ state: 'detached' });
    const created = sent.filter((s) => s.path === '/accounts');
    assert.deepEqual(created.map((s) => s.body), [
      { name: 'Yeni Müşteri', type: 'CUSTOMER', notifications_muted: false, phone: '+905321234567', linked_partner_company_id: null },
    ]);
    // Nothing given for the prior period: none is sent.
    assert.equal(sent.filter((s) => s.path.endsWith('/legacy-history')).length, 0);
    const [stored] = (await api('GET', '/accounts?search=Yeni%20M%C3%BC%C5%9Fteri')) ?? [];
    assert.deepEqual([stored?.name, stored?.notifications_muted, stored?.phone], ['Yeni Müşteri', false, '+905321234567']);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a risk term of 366 sends nothing; clearing the address on edit clears it on the service; an empty prior period stores none', async () => {
    const a = await customer('Adresli Müşteri', { address: 'Kapalıçarşı 12', region_code: 'IST', risk_term_days: 45 });
    const { page, context, errors, missing, sent } = await open('form', { account: a.id });
    let dialog = await open_form(page);
    await page.getByRole('heading', { name: 'Hesap Düzenle' }).waitFor();
    assert.equal(await dialog.getByLabel('Vade (gün)').inputValue(), '45');
    // Nothing stored for the prior period: its part starts closed.
    assert.equal(await dialog.getByLabel('Önceki İşçilik (has gr)').count(), 0);
    await dialog.getByLabel('Vade (gün)').fill('366');
    await dialog.getByRole('button', { name: 'Güncelle' }).click();
    await toast(page, 'Vade 0 ile 365 gün arasında tam sayı olmalı.');
    assert.equal(sent.length, 0);
    assert.equal(await dialog.isVisible(), true);

    await dialog.getByLabel('Vade (gün)').fill('');
    await dialog.getByLabel('Adres Bilgisi').fill('   ');
    await dialog.getByRole('button', { name: 'Güncelle' }).click();
    await toast(page, 'Hesap güncellendi.');
    await dialog.waitFor({ state: 'detached' });
    const update = sent.find((s) => s.method === 'PUT' && s.path === `/accounts/${a.id}`);
    assert.equal('address' in update.body, false);
    assert.deepEqual([update.body.risk_term_days, update.body.risk_exempt, update.body.region_code], [0, false, 'IST']);
    const legacy = sent.find((s) => s.path === `/accounts/${a.id}/legacy-history`);
    assert.deepEqual(legacy.body, {
      as_of_date: null, prev_labor_has_grams: 0, prev_labor_tl: 0, prev_trade_volume_has_grams: 0, prev_trade_volume_tl: 0, prev_tx_count: 0, note: '',
    });
    const stored = await api('GET', `/accounts/${a.id}`);
    assert.deepEqual([stored.address, stored.region_code, stored.risk_term_days ?? 0], [null, 'IST', 0]);
    assert.equal(await api('GET', `/accounts/${a.id}/legacy-history`), null);

    // Reopened, the form shows the stored record again and the prior period is still closed.
    dialog = await open_form(page);
    assert.equal(await dialog.getByLabel('Adres Bilgisi').inputValue(), '');
    assert.equal(await dialog.getByLabel('Önceki İşçilik (has gr)').count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();

    // And the detail shows no "Önceki Karne" for it.
    const detail = await open('detail', { account: a.id });
    await detail.page.locator('[data-slot="trade-summary"]').waitFor({ state: 'detached' });
    assert.equal(await detail.page.getByText('Önceki Karne').count(), 0);
    await detail.context.close();
  });

  it('prior figures saved with a new account open the prior period on edit and show "Önceki Karne"', async () => {
    const { page, context, errors, missing } = await open('form');
    const dialog = await open_form(page);
    await dialog.getByLabel('Ad / Unvan *').fill('Devirli Müşteri');
    await dialog.getByLabel('Telefon *').fill('5551234567');
    await dialog.getByText('Önceki Dönem (Devir) — İsteğe Bağlı').click();
    await dialog.getByLabel('Önceki İşçilik (has gr)').fill('12,5');
    await dialog.getByLabel('Önceki İşlem Sayısı').fill('40');
    await dialog.getByLabel('Devir Tarihi').fill('2024-12-31');
    await dialog.getByRole('button', { name: 'Ekle' }).click();
    await toast(page, 'Hesap eklendi.');
    // The dialog closes once the prior period is saved too.
    await dialog.waitFor({ state: 'detached' });
    const saved = (await page.evaluate(() => window.__harness.saved))[0];
    const legacy = await api('GET', `/accounts/${saved.id}/legacy-history`);
    assert.deepEqual([Number(legacy.prev_labor_has_grams), Number(legacy.prev_tx_count), legacy.as_of_date.slice(0, 10)], [12.5, 40, '2024-12-31']);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();

    // Edited, the stored figures open their part with the numbers written the Turkish way.
    const edit = await open('form', { account: saved.id });
    const again = await open_form(edit.page);
    assert.equal(await again.getByLabel('Önceki İşçilik (has gr)').inputValue(), '12,50');
    assert.equal(await again.getByLabel('Devir Tarihi').inputValue(), '2024-12-31');
    assert.equal(await again.getByLabel('Önceki Hacim (has gr)').inputValue(), '');
    await edit.context.close();

    const detail = await open('detail', { account: saved.id });
    const card = detail.page.locator('[data-card="previous-scorecard"]');
    await card.waitFor();
    assert.match(await card.textContent(), /40 işlem \(devir\).*12,50 gr.*Devir tarihi: 31\.12\.2024/);
    // No transaction yet: only the prior card.
    assert.equal(await detail.page.locator('[data-card="net-labor"]').count(), 0);
    await detail.context.close();
  });

  it('a company found by search links the account and fills the empty name; refusals read their texts', async () => {
    const partner = await seed_company(h.backend, { name: 'Ortak Altın Evi', prefix: 'ortak' });
    const hidden = await seed_company(h.backend, { name: 'Ortak Gizli Kuyum', prefix: 'gizli' });
    // The service has no operation yet that opens a company to discovery.
    await h.backend.sql(`UPDATE companies SET discoverable = true WHERE id IN ('${partner.id}', '${hidden.id}')`);
    const { page, context, errors, missing, sent } = await open('form');
    const dialog = await open_form(page);
    const search = dialog.getByRole('combobox', { name: 'İşletme ara ve bağla…' });
    await dialog.getByText('Aramak için işletme adı yazın…').waitFor();
    await search.pressSequentially('ortak');
    await dialog.getByRole('option', { name: /Ortak Altın Evi/ }).waitFor();
    assert.equal(await dialog.getByRole('option').first().getAttribute('aria-selected'), 'true');
    assert.equal(await dialog.getByRole('option', { name: /Ortak Altın Evi/ }).locator('b').textContent(), 'Ortak');
    await dialog.getByRole('option', { name: /Ortak Altın Evi/ }).click();
    assert.equal(await dialog.getByLabel('Ad / Unvan *').inputValue(), 'Ortak Altın Evi');
    await dialog.locator('[data-slot="company-link"]').getByText('Ortak Altın Evi').waitFor();
    await dialog.getByLabel('Ad / Unvan *').fill('Ortak (bizim ad)');
    await dialog.getByRole('button', { name: 'Gerçek adıyla değiştir' }).click();
    assert.equal(await dialog.getByLabel('Ad / Unvan *').inputValue(), 'Ortak Altın Evi');
    await dialog.getByLabel('Telefon *').fill('5551112233');
    await dialog.getByRole('button', { name: 'Ekle' }).click();
    await toast(page, 'Hesap eklendi.');
    assert.equal(sent.at(-1).body.linked_partner_company_id, partner.id);

    // A second account for the same company is refused with its text, and the dialog stays.
    const again = await open_form(page);
    await again.getByLabel('Ad / Unvan *').fill('İkinci Bağ');
    await again.getByRole('combobox', { name: 'İşletme ara ve bağla…' }).pressSequentially('Altın Evi');
    await again.getByRole('option', { name: /Ortak Altın Evi/ }).waitFor();
    await again.getByRole('combobox', { name: 'İşletme ara ve bağla…' }).press('Enter');
    await again.locator('[data-slot="company-link"]').waitFor();
    assert.equal(await again.getByLabel('Ad / Unvan *').inputValue(), 'İkinci Bağ');
    await again.getByLabel('Telefon *').fill('5551112244');
    await again.getByRole('button', { name: 'Ekle' }).click();
    await toast(page, 'Bu işletme başka bir cariye zaten bağlı.');
    assert.equal(await again.isVisible(), true);

    // A company closed to discovery since it was found.
    await again.getByRole('button', { name: 'Bağlantıyı kaldır' }).click();
    await again.getByRole('combobox', { name: 'İşletme ara ve bağla…' }).pressSequentially('Gizli');
    await again.getByRole('option', { name: /Ortak Gizli Kuyum/ }).click();
    await h.backend.sql(`UPDATE companies SET discoverable = false WHERE id = '${hidden.id}'`);
    await again.getByRole('button', { name: 'Ekle' }).click();
    await toast(page, 'Bu işletme artık aramaya kapalı; bağlanılamıyor.');
    assert.equal((await api('GET', '/accounts?search=%C4%B0kinci')).length, 0, 'nothing half saved');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('refused input', { skip, timeout }, () => {
  it('a name of 1,000 characters and a phone too short are refused with the texts of the service, and nothing is saved', async () => {
    const { page, context, errors, missing } = await open('form');
    const dialog = await open_form(page);
    await dialog.getByLabel('Ad / Unvan *').fill('Ç'.repeat(1000));
    await dialog.getByLabel('Telefon *').fill('5321234567');
    await dialog.getByRole('button', { name: 'Ekle' }).click();
    await toast(page, 'En fazla 200 karakter olabilir.');
    assert.equal(await dialog.isVisible(), true);
    await dialog.getByLabel('Ad / Unvan *').fill('Kısa Telefonlu');
    await dialog.getByLabel('Telefon *').fill('532');
    await dialog.getByRole('button', { name: 'Ekle' }).click();
    await toast(page, 'Geçersiz telefon numarası.');
    assert.equal(await dialog.isVisible(), true);
    assert.equal((await api('GET', '/accounts?search=K%C4%B1sa')).length, 0);
    assert.equal((await api('GET', '/accounts?search=%C3%87%C3%87%C3%87')).length, 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('the labour-rate panel', { skip, timeout }, () => {
  it('lists by product in Turkish order, and a duplicate opens the existing row with the conflict text', async () => {
    const a = await customer('İşçilikli Müşteri');
    for (const [product_name, millesimal] of [['Dolar', 916], ['Çeyrek', 916], ['Çeyrek', 585]]) {
      await api('POST', `/accounts/${a.id}/labor-rates`, { product_name, millesimal, labor_type: 'mm', labor_rate: 10 });
    }
    const { page, context, errors, missing } = await open('labour', { account: a.id });
    const panel = page.locator('[data-sheet="labor-rates"]');
    await panel.getByText('3 tanım').waitFor();
    const rows = panel.locator('[data-slot="labor-rate-row"]');
    assert.deepEqual(await panel.locator('[data-slot="labor-rate-group"] h5').allTextContents(), ['Çeyrek 2', 'Dolar 1']);
    assert.deepEqual(await rows.locator('[data-slot="labor-rate-millesimal"]').allTextContents(), ['585', '916', '916']);

    await panel.getByLabel('Ürün').fill('dolar');
    await panel.getByLabel('Ürün').press('Enter');
    await page.keyboard.type('916');
    await page.keyboard.press('Enter');
    await page.keyboard.type('15');
    await panel.getByRole('button', { name: 'Ekle' }).click();
    await panel.getByText('Dolar 916 için tanım zaten var — aşağıdaki satırı düzenleyin.').waitFor();
    const editing = panel.locator('[data-slot="labor-rate-row"][data-editing]');
    await editing.waitFor();
    assert.equal(await editing.locator('.bv-labor-product').textContent(), 'Dolar');
    assert.equal(await panel.locator('[data-editing]').count(), 1);
    await editing.getByLabel('İşçilik', { exact: true }).fill('15');
    await editing.getByRole('button', { name: 'Kaydet' }).click();
    await toast(page, 'Güncellendi: Dolar 916 → ◆ 15‰');
    const stored = await api('GET', `/accounts/${a.id}/labor-rates`);
    assert.deepEqual(stored.map((r) => [r.product_name, Number(r.millesimal), Number(r.labor_rate)]).sort(), [['Dolar', 916, 15], ['Çeyrek', 585, 10], ['Çeyrek', 916, 10]].sort());
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('the trade and risk cards', { skip, timeout }, () => {
  const gold = (direction, weight) => ({ line_type: 'GOLD', direction, weight_grams: weight, millesimal_fineness: 1000 });
  async function transaction(body, at) {
    h.backend.setNow(at);
    try {
      return await api('POST', '/transactions', body);
    } finally {
      h.backend.setNow(START_TIME);
    }
  }

  it('the trade cards appear after the first transaction', async () => {
    const a = await customer('Kartlı Müşteri');
    let opened = await open('detail', { account: a.id });
    // The placeholders go and nothing takes their place.
    await opened.page.locator('[data-slot="trade-summary"]').waitFor({ state: 'detached' });
    await opened.context.close();

    await transaction({ type: 'GOLD_GIVEN', account_id: a.id, lines: [{ ...gold('OUT', 20), labor_has: 500, labor_type: 'mm', labor_rate: 25 }] }, START_TIME);
    opened = await open('detail', { account: a.id });
    const row = opened.page.locator('[data-slot="trade-summary"]');
    await row.locator('[data-card="scorecard"]').waitFor();
    assert.equal(await row.locator('[data-slot="tx-count"]').textContent(), '1');
    assert.match(await row.locator('[data-card="volume"]').textContent(), /20,00 gr/);
    // 500 g of labour: silver (300) below gold (1000); the score is the labour against the platinum floor of 2000.
    assert.equal(await row.locator('[data-slot="tier-badge"]').textContent(), 'Gümüş Müşteri | 25/100');
    assert.deepEqual([opened.errors, opened.missing], [[], []]);
    await opened.context.close();
  });

  it('a customer owing old gold shows the critical band, its overdue grams, and a stamp in the list', async () => {
    const a = await customer('Gecikmiş Müşteri');
    const calm = await customer('Sakin Müşteri');
    // 200 g given 150 days ago and never paid: every gram overdue, the oldest 150 days old.
    await transaction({ type: 'GOLD_GIVEN', account_id: a.id, lines: [gold('OUT', 200)] }, new Date(START_TIME.getTime() - 150 * 86_400_000));
    await transaction({ type: 'GOLD_GIVEN', account_id: calm.id, lines: [gold('OUT', 5)] }, new Date(START_TIME.getTime() - 150 * 86_400_000));
    const risk = await api('GET', `/accounts/${a.id}/risk`);
    assert.equal(risk.band, 'KRITIK');

    const { page, context, errors, missing } = await open('detail', { account: a.id });
    const card = page.locator('[data-slot="risk-card"]');
    await card.waitFor();
    assert.equal(await card.getAttribute('data-tone'), 'critical');
    assert.deepEqual(
      [await card.locator('[data-slot="risk-label"]').textContent(), await card.locator('[data-slot="risk-score"]').textContent()],
      ['Kritik', String(risk.score)],
    );
    assert.equal(await card.locator('[data-slot="risk-overdue"]').textContent(), '200,00 gr');
    assert.equal(await card.locator('[data-slot="risk-oldest"]').textContent(), '150 gün');
    assert.deepEqual(await card.locator('.bv-risk-strip [data-bucket]').evaluateAll((s) => s.map((e) => e.dataset.bucket)), ['3']);
    // The explanation opens from the card, and its account link opens the form.
    await card.getByRole('button', { name: 'Riskli müşteri nasıl bulunur?' }).click();
    const sheet = page.locator('[data-sheet="risk-explainer"]');
    await sheet.getByText('Cari vadesi › Şirket vadesi › Merkezin vadesi › 30 gün').waitFor();
    await sheet.getByRole('button', { name: 'Bu carinin vadesi · Düzenle' }).click();
    await page.locator('[data-dialog="account-form"]').getByLabel('Vade (gün)').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();

    const list = await open('stamps');
    await list.page.locator('[data-slot="stamps"]').waitFor();
    const stamp = list.page.locator('[data-account="Gecikmiş Müşteri"] [data-slot="risk-stamp"]');
    assert.equal(await stamp.getAttribute('aria-label'), `Risk skoru ${risk.score} · Kritik`);
    assert.equal(await list.page.locator('[data-account="Sakin Müşteri"] [data-slot="risk-stamp"]').count(), 0);
    await list.context.close();
  });
});
