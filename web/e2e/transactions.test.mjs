// The transactions page in Chromium against the real brenvika-api and PostgreSQL: the company's
// current week by default, a link's filter, the inverted fineness range, a type preset and an
// account with their totals, a gold row with labour, a delete that takes the linked expense (and
// one that fails), a viewer's rows, the English and Azerbaijani texts, and a record another session
// makes arriving at the top.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { sign_in } from './lib/backend.mjs';
import { START_TIME, screen_tests, timeout } from './lib/screen.mjs';

const h = screen_tests();

// START_TIME is Thursday 17 December 2026 in Istanbul: its week runs from the 14th to the 20th.
const WEEK = { from: '2026-12-14', to: '2026-12-20' };

async function account(name, type = 'CUSTOMER') {
  // The service has no operation that makes an account yet.
  return h.backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${h.company.id}', '${name}', '${type}') RETURNING id`);
}

/** A transaction made through the service at `at` (the service's clock is put back after). */
async function create(body, at = START_TIME, session = h.company.sessions.OWNER) {
  h.setNow(at);
  try {
    const r = await fetch(`${h.backend.apiUrl}/transactions`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    const text = await r.text();
    assert.equal(r.status, 201, text);
    return JSON.parse(text).data;
  } finally {
    h.setNow(START_TIME);
  }
}

const gold = (direction, weight, fineness, extra = {}) => ({ line_type: 'GOLD', direction, weight_grams: weight, millesimal_fineness: fineness, ...extra });

// Notes every list request the page sends, in order, and when the event stream answered.
function record_list_requests() {
  window.__lists = [];
  window.__streaming = false;
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === 'string' ? input : input.url;
    if (/\/transactions(\?|$)/.test(url)) window.__lists.push(url);
    const response = await original(input, init);
    if (url.endsWith('/notifications/stream') && response.ok) window.__streaming = true;
    return response;
  };
}

async function open(route, role = 'OWNER') {
  const opened = await h.open(role, { route, init: [[record_list_requests]] });
  opened.page.setDefaultTimeout(15_000);
  return opened;
}
const lists = (page) => page.evaluate(() => window.__lists.map((u) => Object.fromEntries(new URL(u).searchParams)));
const row_of = (page, documentNo) => page.locator('[data-slot="transaction-row"]').filter({ has: page.locator('[data-column="documentNo"]', { hasText: new RegExp(`^#${documentNo}$`) }) });

describe('the filters of the transactions page', { skip: h.skip, timeout }, () => {
  it('lists the current Monday-to-Sunday week of the company by default', async () => {
    const id = await account('Haftalık Müşteri');
    const inWeek = await create({ type: 'GOLD_RECEIVED', account_id: id, lines: [gold('IN', 5, 585)] }, '2026-12-14T00:30:00+03:00');
    const before = await create({ type: 'GOLD_RECEIVED', account_id: id, lines: [gold('IN', 7, 585)] }, '2026-12-13T23:30:00+03:00');
    const { page, context, errors, missing } = await open('/transactions');
    await row_of(page, inWeek.document_no).waitFor();
    const first = (await lists(page))[0];
    assert.deepEqual([first.from_date, first.to_date, first.limit, first.offset], [WEEK.from, WEEK.to, '25', '0']);
    assert.equal(await row_of(page, before.document_no).count(), 0);
    assert.equal(await row_of(page, inWeek.document_no).getAttribute('data-direction'), 'in');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a link with types and labour opens the advanced part and asks for both types with labour over all dates', async () => {
    const { page, context, errors, missing } = await open('/transactions?types=GOLD_GIVEN,GOLD_GIVEN_SCRAP&labor=1');
    await page.locator('[data-slot="advanced-filters"]').waitFor();
    await page.waitForFunction(() => window.__lists.length > 0);
    const [query] = await lists(page);
    assert.equal(query.types, 'GOLD_GIVEN,GOLD_GIVEN_SCRAP');
    assert.equal(query.has_labor, 'true');
    assert.equal(query.from_date, undefined);
    assert.equal(query.to_date, undefined);
    assert.equal(await page.locator('[data-slot="advanced-count"]').textContent(), '1');
    assert.equal(await page.getByRole('radio', { name: 'İşçilikli' }).getAttribute('aria-checked'), 'true');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('an inverted fineness range disables Listele and Enter', async () => {
    const { page, context, errors, missing } = await open('/transactions');
    await page.waitForFunction(() => window.__lists.length > 0);
    await page.getByRole('button', { name: 'Detaylı Arama' }).click();
    await page.getByRole('radio', { name: 'Özel' }).click();
    await page.getByLabel('Alt sınır').fill('900');
    await page.getByLabel('Üst sınır').fill('800');
    await page.getByLabel('Üst sınır').blur();
    await page.getByText('Üst sınır, alt sınırdan küçük olamaz.').waitFor();
    const listele = page.getByRole('button', { name: /Listele/ });
    assert.equal(await listele.isDisabled(), true);
    const sent = (await lists(page)).length;
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    assert.equal((await lists(page)).length, sent);
    // Put right, the same key applies the range.
    await page.getByLabel('Üst sınır').fill('950');
    await page.getByLabel('Üst sınır').blur();
    assert.equal(await listele.isDisabled(), false);
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => window.__lists.length > n, sent);
    const last = (await lists(page)).at(-1);
    assert.deepEqual([last.millesimal_min, last.millesimal_max], ['900', '950']);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a preset of types stands as one chip; an account chosen by search narrows the list and its totals', async () => {
    const id = await account('Seçilen Müşteri');
    await create({ type: 'GOLD_RECEIVED', account_id: id, lines: [gold('IN', 20, 585)] });
    await create({ type: 'GOLD_GIVEN', account_id: id, lines: [gold('OUT', 2, 1000, { labor_has: 0.25, labor_type: 'mm', labor_rate: 10 })] });
    const { page, context, errors, missing } = await open('/transactions');
    await page.waitForFunction(() => window.__lists.length > 0);
    await page.getByRole('button', { name: 'Hazır küme' }).click();
    await page.getByRole('menuitem', { name: /Alınan Altın \(tümü\)/ }).click();
    const types = page.getByRole('group', { name: 'İşlem Tipi' }).locator('[data-slot="filter-chip"]');
    assert.deepEqual(await types.allTextContents(), ['Alınan Altın (tümü)']);
    await page.getByRole('group', { name: 'Cari hesap' }).getByRole('combobox').click();
    await page.getByPlaceholder('Hesap ara...').fill('Seçilen');
    await page.getByRole('option', { name: 'Seçilen Müşteri' }).click();
    assert.deepEqual(await page.getByRole('group', { name: 'Cari hesap' }).locator('[data-slot="filter-chip"]').allTextContents(), ['Seçilen Müşteri']);
    await page.getByRole('button', { name: /Listele/ }).click();
    await page.waitForFunction(() => new URL(window.__lists.at(-1)).searchParams.has('account_ids'));
    const last = (await lists(page)).at(-1);
    assert.equal(last.account_ids, id);
    assert.equal(last.types.split(',').length, 7);
    // Only the received gold of that account is left: 11,70 g fine, 20 g on the scale.
    const figures = page.locator('[data-slot="totals-section"][data-kind="trade"] [data-slot="total-figure"]');
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="transaction-row"]').length === 1);
    await page.locator('[data-slot="totals-panel"][data-state="ready"]:not([data-fetching])').waitFor();
    assert.deepEqual((await figures.allTextContents()).map((f) => f.trim()), [
      '\u221211,70 gr', '0,00 gr', '\u221211,70 gr',
      '0,00 gr', '0,00 gr', '0,00 gr',
      '\u221220,00 gr', '0,00 gr', '\u221220,00 gr',
    ]);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

});

describe('the rows of the transactions page', { skip: h.skip, timeout }, () => {
  it('a gold row with labour shows its labour and, expanded, its lines with the accrual', async () => {
    const id = await account('İşçilikli Müşteri');
    const tx = await create({
      type: 'GOLD_GIVEN',
      account_id: id,
      lines: [
        gold('OUT', 10, 750, { product_name: 'Bilezik', quantity: 2, labor_has: 0.5, labor_type: 'mm', labor_rate: 50 }),
        gold('OUT', 4, 916, { product_name: 'Yüzük' }),
      ],
    });
    const { page, context, errors, missing } = await open('/transactions');
    const row = row_of(page, tx.document_no);
    await row.waitFor();
    const cell = (c) => row.locator(`[data-column="${c}"]`).textContent();
    assert.deepEqual(
      [await cell('count'), await cell('amount'), await cell('fine'), await cell('labor'), await cell('totalFine'), await cell('account')],
      ['2', '14,00 gr', '11,16', '0,50', '11,66', 'İşçilikli Müşteri'],
    );
    assert.equal(await row.getAttribute('data-direction'), 'out');
    await row.locator('[data-column="type"]').click();
    const lines = page.locator('[data-slot="lines-row"] table[data-layout="gold"]');
    await lines.waitFor();
    const bodyRows = await lines.locator('tbody tr').allTextContents();
    assert.equal(bodyRows.length, 2);
    assert.match(bodyRows[0], /Bilezik10,00750,00‰7,502,0050,00 mm0,508,00/);
    assert.match(await lines.locator('tfoot tr').first().textContent(), /Σ Toplam14,00\s*11,162,00\s*0,5011,66/);
    assert.equal(await row.getAttribute('data-expanded'), 'true');
    // The row's receipt action hands the record to the receipt preview.
    await row.getByRole('button', { name: 'Fiş' }).click();
    await page.getByRole('dialog').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('deleting a fire entry warns about its linked expense and takes both away', async () => {
    const id = await account('Fire Atölyesi', 'WORKSHOP');
    const tx = await create({
      type: 'FIRE_LOSS',
      account_id: id,
      lines: [gold('OUT', 1, 1000)],
      linked_expense: { type: 'EXPENSE_ENTRY', lines: [gold('OUT', 1, 1000)] },
    });
    const { page, context, errors, missing } = await open('/transactions');
    const row = row_of(page, tx.document_no);
    await row.waitFor();
    await row.getByRole('button', { name: 'Sil' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('İşlem Silinecektir').waitFor();
    await dialog.getByText('Bu işlem ve bağlı gider kaydı kalıcı olarak silinecektir. Devam etmek istediğinize emin misiniz?').waitFor();
    await dialog.getByRole('button', { name: 'Sil' }).click();
    await row.waitFor({ state: 'detached' });
    const gone = await fetch(`${h.backend.apiUrl}/transactions/${tx.linked_transaction_id}`, {
      headers: { Authorization: `Bearer ${h.company.sessions.OWNER.token}` },
    });
    assert.equal(gone.status, 404);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a failed delete keeps the record, plays a sound and shows the error toast', async () => {
    const id = await account('Silinemeyen');
    const tx = await create({ type: 'CASH_RECEIVED', account_id: id, lines: [{ line_type: 'CASH', direction: 'IN', amount_tl: 100 }] });
    const { page, context, errors, missing } = await open('/transactions');
    await page.evaluate(() => {
      window.__sounds = 0;
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        window.__sounds += 1;
        return start.apply(this, args);
      };
    });
    const row = row_of(page, tx.document_no);
    await row.waitFor();
    await row.getByRole('button', { name: 'Sil' }).click();
    // Another session deletes it first.
    const other = await fetch(`${h.backend.apiUrl}/transactions/${tx.id}`, { method: 'DELETE', headers: { Authorization: `Bearer ${h.company.sessions.OWNER.token}` } });
    assert.equal(other.status, 200);
    await page.getByRole('dialog').getByRole('button', { name: 'Sil' }).click();
    await page.locator('[data-sonner-toast][data-type="error"]').waitFor();
    await page.waitForFunction(() => window.__sounds > 0);
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a viewer sees no delete button', async () => {
    const id = await account('Görüntülenen');
    const tx = await create({ type: 'GOLD_RECEIVED', account_id: id, lines: [gold('IN', 1, 585)] });
    const { page, context, errors, missing } = await open('/transactions', 'VIEWER');
    const row = row_of(page, tx.document_no);
    await row.waitFor();
    assert.equal(await row.getByRole('button', { name: 'Sil' }).count(), 0);
    assert.equal(await page.getByRole('button', { name: /Yeni/ }).count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

});

describe('the states and news of the transactions page', { skip: h.skip, timeout }, () => {
  it('a list and totals that fail to load offer a retry that loads them', async () => {
    const { page, context, errors } = await h.open('OWNER', { route: '/workshops', init: [[record_list_requests]] });
    page.setDefaultTimeout(15_000);
    let failing = true;
    await page.route(/\/transactions(\/totals)?\?/, (r) =>
      failing ? r.fulfill({ status: 500, contentType: 'application/json', body: '{"error":{"code":"INTERNAL","message":"Sunucu hatası"}}' }) : r.fallback(),
    );
    await page.evaluate(() => (location.hash = '/transactions'));
    const listError = page.locator('[data-slot="list-error"]');
    await listError.waitFor();
    const totals = page.locator('[data-slot="totals-panel"][data-state="error"]');
    await totals.getByText('Toplamlar yüklenemedi.').waitFor();
    await page.locator('[data-sonner-toast][data-type="error"]').first().waitFor();
    failing = false;
    await listError.getByRole('button', { name: 'Tekrar dene' }).click();
    await page.locator('[data-slot="transaction-row"], [data-slot="list-empty"]').first().waitFor();
    await totals.getByRole('button', { name: 'Tekrar dene' }).click();
    await page.locator('[data-slot="totals-panel"][data-state="ready"]').waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('every text of the page, its advanced part and its totals has a key in English and Azerbaijani', async () => {
    for (const language of ['en', 'az']) {
      const { page, context, errors, missing } = await h.open('OWNER', { route: '/transactions?types=GOLD_GIVEN&labor=1', language });
      await page.locator('[data-slot="advanced-filters"]').waitFor();
      await page.locator('[data-slot="totals-panel"][data-state="ready"]').waitFor();
      assert.deepEqual([errors, missing], [[], []], language);
      await context.close();
    }
  });

  it('a record another session makes arrives at the top, marked', async () => {
    const id = await account('Canlı Müşteri');
    const old = await create({ type: 'GOLD_RECEIVED', account_id: id, lines: [gold('IN', 2, 585)] });
    const { page, context, errors, missing } = await open('/transactions');
    await row_of(page, old.document_no).waitFor();
    await page.waitForFunction(() => window.__streaming);
    const sent = (await lists(page)).length;
    // The page's own session hears no news of its own changes: the record comes from another one.
    const other = await sign_in(h.backend, h.company.users.OWNER.username);
    const fresh = await create({ type: 'GOLD_GIVEN', account_id: id, lines: [gold('OUT', 3, 585)] }, new Date(START_TIME.getTime() + 60_000), other);
    await page.waitForFunction((n) => window.__lists.length > n, sent);
    const arrived = row_of(page, fresh.document_no);
    await arrived.waitFor();
    assert.equal(await page.locator('[data-slot="transaction-row"]').first().getAttribute('data-id'), fresh.id);
    await page.waitForFunction((id) => document.querySelector(`[data-id="${id}"]`)?.getAttribute('data-arrival') === 'true', fresh.id);
    assert.equal(await row_of(page, old.document_no).getAttribute('data-arrival'), null);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
