// The account list and the account detail in Chromium against the real brenvika-api and
// PostgreSQL: endless loading over three pages with the query each filter and sort sends, archive
// refused for a balance, a delete, mute written in place, hidden balances, the detail's cards and
// a batch receipt of selected transactions (the 21st refused), and the notes panel.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { seed_company } from './lib/backend.mjs';
import { START_TIME, screen_tests, timeout } from './lib/screen.mjs';

const h = screen_tests();
let seeded = 0;

async function call(company, method, path, body) {
  const response = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${company.sessions.OWNER.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  assert.ok(response.ok, `${method} ${path}: ${text}`);
  return text ? JSON.parse(text) : null;
}

async function new_company() {
  seeded += 1;
  return seed_company(h.backend, { name: `Cari Kuyumcu ${seeded}`, prefix: `al${seeded}` });
}

const account = (company, name, type = 'CUSTOMER', extra = '') =>
  h.backend.sql(`INSERT INTO accounts (company_id, name, type${extra ? ', is_archived' : ''}) VALUES ('${company.id}', '${name}', '${type}'${extra ? `, ${extra}` : ''}) RETURNING id`);

const gold = (direction, grams) => ({ line_type: 'GOLD', direction, weight_grams: grams, millesimal_fineness: 1000 });

async function save(company, accountId, type, lines) {
  return (await call(company, 'POST', '/transactions', { type, account_id: accountId, lines })).data;
}

// Notes every list request of accounts the page sends.
function record_account_lists() {
  window.__accountLists = [];
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === 'string' ? input : input.url;
    if (/\/accounts(\?|$)/.test(url)) window.__accountLists.push(url);
    return original(input, init);
  };
}

async function open(company, route) {
  const opened = await h.open('OWNER', { route, company, now: START_TIME, init: [[record_account_lists]] });
  opened.page.setDefaultTimeout(15_000);
  return opened;
}

const lists = (page) =>
  page.evaluate(() =>
    window.__accountLists.map((u) => {
      const params = new URL(u).searchParams;
      return { ...Object.fromEntries(params), direction: params.getAll('direction') };
    }),
  );
const items = (page) => page.locator('[data-slot="account-item"]');
const item = (page, name) => items(page).filter({ has: page.locator('[data-slot="account-name"]', { hasText: new RegExp(`^${name}$`) }) });
const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function wait_for_list(page, check) {
  for (let i = 0; i < 100; i++) {
    const all = await lists(page);
    if (all.some(check)) return all;
    await page.waitForTimeout(100);
  }
  assert.fail(`no such list request in ${JSON.stringify(await lists(page))}`);
}

describe('account list', { skip: h.skip, timeout }, () => {
  it('loads 45 accounts in three pages of 20 and sends each filter and sort as asked', async () => {
    const company = await new_company();
    const values = Array.from({ length: 45 }, (_, i) => `('${company.id}', 'Müşteri ${String(i + 1).padStart(2, '0')}', 'CUSTOMER')`);
    await h.backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ${values.join(', ')}`);
    const { page, context, errors, missing } = await open(company, '/accounts');

    await items(page).nth(19).waitFor();
    assert.equal(await items(page).count(), 20);
    for (const expected of [40, 45]) {
      await page.locator('[data-slot="more-marker"]').scrollIntoViewIfNeeded();
      await items(page).nth(expected - 1).waitFor();
    }
    await page.waitForTimeout(300);
    assert.equal(await items(page).count(), 45);
    assert.match(await page.locator('[data-slot="page-header"]').innerText(), /45 Kayıt/);
    const pages = (await lists(page)).map((q) => [q.offset ?? '0', q.limit, q.type, q.is_archived, q.sort_by, q.exclude_intercompany, q.include_balance]);
    assert.deepEqual(pages, [
      ['0', '20', 'CUSTOMER', 'false', 'last_activity', 'true', 'true'],
      ['20', '20', 'CUSTOMER', 'false', 'last_activity', 'true', 'true'],
      ['40', '20', 'CUSTOMER', 'false', 'last_activity', 'true', 'true'],
    ]);

    // One direction at a time: debtors, then creditors replaces it, creditors again clears it.
    await page.getByRole('button', { name: 'Borçlular' }).click();
    await wait_for_list(page, (q) => q.direction.join() === 'receivable' && !q.offset);
    await page.getByRole('button', { name: 'Alacaklılar' }).click();
    await wait_for_list(page, (q) => q.direction.join() === 'payable');
    await page.getByRole('button', { name: 'Alacaklılar' }).click();
    await page.getByRole('button', { name: 'Vadesi Geçenler' }).click();
    const overdue = await wait_for_list(page, (q) => q.sort_by === 'overdue');
    assert.deepEqual(overdue.at(-1).direction, []);
    await page.getByRole('button', { name: 'Bakiyeli' }).click();
    await wait_for_list(page, (q) => q.has_balance === 'true' && q.sort_by === 'overdue');
    await page.getByRole('button', { name: 'Bakiyeli' }).click();

    // A search goes out once typing stops, as typed; its special characters match literally.
    const before = (await lists(page)).length;
    await page.getByRole('searchbox').pressSequentially("%_'\\", { delay: 40 });
    const searched = await wait_for_list(page, (q) => q.search === "%_'\\");
    assert.equal(searched.slice(before).filter((q) => q.search !== undefined).length, 1, 'one request after the last keystroke');
    await page.getByText('Kayıt bulunamadı').waitFor();
    await page.getByText('Filtreleri temizlemeyi deneyin.').waitFor();
    await page.getByRole('button', { name: 'Aramayı temizle' }).click();
    await items(page).nth(19).waitFor();

    // Choosing a type clears the search and drops the type for every type.
    await page.getByRole('searchbox').fill('Müşteri 0');
    await wait_for_list(page, (q) => q.search === 'Müşteri 0');
    await page.getByRole('tab', { name: 'Tümü' }).click();
    await wait_for_list(page, (q) => q.type === undefined && q.search === undefined);
    assert.equal(await page.getByRole('searchbox').inputValue(), '');

    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('refuses to archive an account with a balance, deletes an unused archived one and mutes in place', async () => {
    const company = await new_company();
    const owing = await account(company, 'Bakiyeli Müşteri');
    await save(company, owing, 'GOLD_RECEIVED', [gold('IN', 10)]);
    await account(company, 'Sessiz Müşteri');
    await account(company, 'Eski Müşteri', 'CUSTOMER', 'true');
    const { page, context, errors, missing } = await open(company, '/accounts');

    await item(page, 'Bakiyeli Müşteri').hover();
    await item(page, 'Bakiyeli Müşteri').getByRole('button', { name: 'Arşive Al' }).click();
    await page.locator('[data-dialog="confirm"]').getByText('Bakiyeli Müşteri için durum değişikliği yapılacaktır. Devam etmek istiyor musunuz?').waitFor();
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: 'Arşive Al' }).click();
    await toast(page, 'Bakiyesi olan cari arşive alınamaz. Önce alacak ya da borcu kapatın.').waitFor();
    assert.equal(await item(page, 'Bakiyeli Müşteri').count(), 1);
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: /İptal/ }).click();
    await page.locator('[data-dialog="confirm"]').waitFor({ state: 'detached' });

    // Mute: the answer's state is written into the row without reloading the list.
    const mute = item(page, 'Sessiz Müşteri').locator('[data-slot="mute"]');
    assert.equal(await mute.getAttribute('data-muted'), 'false');
    const requests = (await lists(page)).length;
    await item(page, 'Sessiz Müşteri').hover();
    await mute.click();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[data-slot="account-item"]')].some((el) => el.textContent.includes('Sessiz Müşteri') && el.querySelector('[data-slot="mute"]')?.getAttribute('data-muted') === 'true'),
    );
    assert.equal(await item(page, 'Bakiyeli Müşteri').locator('[data-slot="delete"]').count(), 0, 'an active account offers no delete');
    const muted = await h.backend.sql(`SELECT notifications_muted FROM accounts WHERE name = 'Sessiz Müşteri' AND company_id = '${company.id}'`);
    assert.match(String(muted), /^t(rue)?$/);
    assert.ok((await lists(page)).length - requests <= 1, 'at most the first page is asked again');

    // An archived account without transactions or links can go for good.
    await page.getByRole('button', { name: 'Arşiv', exact: true }).click();
    await item(page, 'Eski Müşteri').waitFor();
    await item(page, 'Eski Müşteri').hover();
    await item(page, 'Eski Müşteri').getByRole('button', { name: 'Cariyi sil' }).click();
    await page.locator('[data-dialog="confirm"]').getByText('Cari kalıcı olarak silinecek').waitFor();
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: 'Cariyi sil' }).click();
    await toast(page, 'Cari silindi.').waitFor();
    await item(page, 'Eski Müşteri').waitFor({ state: 'detached' });
    assert.equal(String(await h.backend.sql(`SELECT count(*) FROM accounts WHERE name = 'Eski Müşteri'`)), '0');

    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('hides every figure behind the mask and the summary bar until balances are shown', async () => {
    const company = await new_company();
    const owing = await account(company, 'Borçlu Müşteri');
    await save(company, owing, 'GOLD_GIVEN', [gold('OUT', 12.5)]);
    const { page, context, errors, missing } = await open(company, '/accounts');

    await item(page, 'Borçlu Müşteri').waitFor();
    const figures = item(page, 'Borçlu Müşteri').locator('[data-slot="figure-value"]');
    assert.deepEqual(await figures.allInnerTexts(), ['••••', '••••', '••••', '••••', '••••']);
    assert.equal(await page.locator('[data-slot="account-summary"]').count(), 0);

    await page.getByRole('button', { name: 'Bakiyeler' }).click();
    await page.locator('[data-slot="account-summary"]').waitFor();
    const fine = item(page, 'Borçlu Müşteri').locator('[data-unit="GOLD_HAS"] [data-slot="figure-value"]');
    await page.waitForFunction((el) => el.textContent === '+12,50', await fine.elementHandle());
    assert.equal(await fine.getAttribute('data-tone'), 'positive');
    const receivable = page.locator('[data-slot="account-summary"] [data-label="notifications:totalReceivable"] [data-slot="summary-value"]');
    await page.waitForFunction((el) => /12,50/.test(el.textContent), await receivable.elementHandle());

    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('account detail', { skip: h.skip, timeout }, () => {
  it('shows the balances, prints a batch receipt of two selected transactions and refuses a 21st', async () => {
    const company = await new_company();
    const id = await account(company, 'Fişli Müşteri');
    for (let i = 0; i < 21; i++) await save(company, id, 'GOLD_RECEIVED', [gold('IN', 1)]);
    await save(company, id, 'CASH_GIVEN', [{ line_type: 'CASH', direction: 'OUT', amount_tl: 500 }]);
    const { page, context, errors, missing } = await open(company, `/accounts/${id}`);

    await page.locator('h1', { hasText: 'Fişli Müşteri' }).waitFor();
    const cards = page.locator('[data-slot="balance-card"]');
    await page.waitForFunction(() => document.querySelector('[data-slot="balance-card"][data-unit="GOLD_HAS"] [data-slot="card-value"]')?.textContent === '-21,00 g');
    assert.deepEqual(await cards.evaluateAll((els) => els.map((e) => e.getAttribute('data-unit'))), ['GOLD_HAS', 'TRY', 'USD', 'EUR']);
    // The company took the gold: it owes the customer, so the side reads debtor, in red.
    assert.equal(await cards.nth(0).locator('[data-slot="card-side"]').innerText(), 'Borçlu');
    assert.equal(await cards.nth(0).locator('[data-slot="card-value"]').getAttribute('data-tone'), 'negative');
    assert.equal(await cards.nth(1).locator('[data-slot="card-value"]').innerText(), '500,00');
    assert.equal(await cards.nth(1).locator('[data-slot="card-side"]').innerText(), 'Alacaklı');

    // Nothing selected: the balance receipt.
    const boxes = page.locator('[data-slot="transaction-row"] [data-slot="checkbox"]');
    await boxes.nth(21).waitFor();
    const dialog = page.locator('[data-dialog="receipt"]');
    await page.getByRole('button', { name: /Yazdır/ }).click();
    await dialog.getByText('Müşteri Bakiye Önizleme · Bakiye - Fişli Müşteri').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    // Two selected rows on the page: the batch receipt of those two.
    await boxes.nth(0).click();
    await boxes.nth(1).click();
    await page.keyboard.press('F4');
    await dialog.getByText('İşlem Fişi · 2 İşlem Fişi — Fişli Müşteri').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    // 20 at most: the head box takes the first 20, the 21st is refused with a warning.
    await page.locator('thead [data-slot="checkbox"]').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="transaction-row"] [data-slot="checkbox"][data-state="checked"]').length === 20);
    const last = boxes.nth(21);
    await last.click();
    await toast(page, 'Toplu fiş için en fazla 20 işlem seçebilirsiniz').waitFor();
    assert.equal(await last.getAttribute('data-state'), 'unchecked');

    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('adds, pages, edits and deletes notes, and saves and clears the general note', async () => {
    const company = await new_company();
    const id = await account(company, 'Notlu Müşteri');
    for (let i = 1; i <= 21; i++) await call(company, 'POST', `/accounts/${id}/notes`, { body: `Not ${i}` });
    const { page, context, errors, missing } = await open(company, `/accounts/${id}`);

    await page.getByRole('button', { name: 'Diğer işlemler' }).click();
    await page.getByRole('menuitem', { name: 'Notlar' }).click();
    const panel = page.locator('[data-panel="notes"]');
    await panel.getByText('Notlu Müşteri — bu cariyle ilgili hatırlanacaklar.').waitFor();
    await panel.locator('[data-slot="note"]').nth(19).waitFor();
    assert.equal(await panel.locator('[data-slot="note"]').count(), 20);
    assert.equal(await panel.locator('[data-slot="notes-heading"]').innerText(), 'Notlar');
    await panel.getByRole('button', { name: 'Daha fazla not' }).click();
    await panel.locator('[data-slot="note"]').nth(20).waitFor();
    assert.equal(await panel.locator('[data-slot="notes-heading"]').innerText(), 'Notlar · 21');

    // A new note with Ctrl+Enter; the editor empties after the save.
    await panel.getByRole('button', { name: 'Yeni not ekle' }).click();
    const editor = panel.locator('[data-slot="new-note"] textarea');
    assert.equal(await panel.locator('[data-slot="new-note"] [data-slot="note-save"]').isDisabled(), true);
    await editor.fill('  Cuma günü öder  ');
    await editor.press('Control+Enter');
    await toast(page, 'Not kaydedildi').first().waitFor();
    await panel.locator('[data-slot="note-body"]', { hasText: /^Cuma günü öder$/ }).waitFor();
    assert.equal(await editor.inputValue(), '');

    // One note edited at a time; Escape closes the editor without saving.
    const firstId = await panel.locator('[data-slot="note"]', { has: page.locator('[data-slot="note-body"]', { hasText: /^Not 1$/ }) }).getAttribute('data-note-id');
    const first = panel.locator(`[data-note-id="${firstId}"]`);
    await first.hover();
    await first.getByRole('button', { name: 'Notu düzenle' }).click();
    await first.locator('textarea').fill('Not 1 düzeltildi');
    await first.locator('textarea').press('Control+Enter');
    await panel.locator('[data-slot="note-body"]', { hasText: /^Not 1 düzeltildi$/ }).waitFor();

    const second = panel.locator('[data-slot="note"]', { has: page.locator('[data-slot="note-body"]', { hasText: /^Not 2$/ }) });
    await second.hover();
    await second.getByRole('button', { name: 'Sil' }).click();
    await page.locator('[data-dialog="confirm"]').getByText('Bu not silinsin mi?').waitFor();
    await page.locator('[data-dialog="confirm"]').getByRole('button', { name: 'Sil' }).click();
    await toast(page, 'Not silindi').waitFor();
    await second.waitFor({ state: 'detached' });

    // The general note: added, then emptied (which is allowed because it differs).
    await panel.getByRole('button', { name: /Genel not ekle/ }).click();
    const general = panel.locator('[data-slot="general-note-editor"] textarea');
    await general.fill('Hep altın ister');
    await panel.locator('[data-slot="general-note-editor"] [data-slot="note-save"]').click();
    await panel.locator('[data-slot="general-note"]', { hasText: 'Hep altın ister' }).waitFor();
    await panel.getByRole('button', { name: 'Genel notu düzenle' }).click();
    const save = panel.locator('[data-slot="general-note-editor"] [data-slot="note-save"]');
    assert.equal(await save.isDisabled(), true, 'an unchanged general note cannot be saved');
    await general.fill('');
    await save.click();
    await panel.getByRole('button', { name: /Genel not ekle/ }).waitFor();
    assert.equal(String(await h.backend.sql(`SELECT COALESCE(notes, '') FROM accounts WHERE id = '${id}'`)), '');

    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
