// The transaction wizard in Chromium against the real brenvika-api and PostgreSQL: F2 through the
// picker to the grid, two valid gold rows of three saved with Ctrl+Enter and the receipt opened,
// F2 inside the grid adding a row, and a refused save that keeps the grid.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { free_port } from './lib/backend.mjs';
import { exchange } from './lib/exchange.mjs';
import { QUIET_HOST } from './lib/fakeHost.mjs';
import { screen_tests, timeout } from './lib/screen.mjs';

// The live prices come from a stand-in of the exchange's stream where a test starts one.
const pricePort = await free_port();
const h = screen_tests({ env: { VITE_PRICE_STREAM_URL: `ws://127.0.0.1:${pricePort}/stream` } });
const owner = () => ({ Authorization: `Bearer ${h.company.sessions.OWNER.token}`, 'Content-Type': 'application/json' });

async function account(name, type = 'CUSTOMER') {
  // The service has no operation that makes an account yet.
  return h.backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${h.company.id}', '${name}', '${type}') RETURNING id`);
}

/** F2 on the home page, the account and a type (by default "Altın Alındı") in the picker: the grid. */
async function open_grid(name, { type = 'Altın Alındı', now, host } = {}) {
  const opened = await h.open('OWNER', { route: '/', ...(now ? { now } : {}), ...(host ? { host } : {}) });
  const { page } = opened;
  page.setDefaultTimeout(15_000);
  await page.keyboard.press('F2');
  const picker = page.locator('[data-dialog="wizard-picker"]');
  await picker.getByRole('combobox').first().click();
  await page.getByPlaceholder('Hesap ara...').fill(name);
  await page.getByRole('option', { name }).click();
  // The type list opens by itself once the account is chosen.
  await page.getByPlaceholder('Ara...').waitFor();
  await (type ? page.getByRole('option', { name: type, exact: true }) : page.getByRole('option').first()).click();
  const grid = page.locator('[data-slot="wizard-grid"]');
  await grid.waitFor();
  return { ...opened, grid };
}

const cell = (grid, row, field) => grid.locator('[data-slot="wizard-row"]').nth(row).locator(`[data-field="${field}"]`);

/** Waits until the focus is in the cell "row:field". */
async function focused(page, where) {
  await page.waitForFunction((w) => {
    const el = document.activeElement;
    return `${el?.getAttribute('data-nav-row')}:${el?.getAttribute('data-field')}` === w;
  }, where);
}

/** A focused cell selects its text on the next frame; typing starts after it. */
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function type_row(grid, row, values) {
  for (const [field, text] of Object.entries(values)) {
    await cell(grid, row, field).focus();
    // A focused cell selects its text on the next frame; typing starts after it.
    await grid.page().evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await cell(grid, row, field).pressSequentially(text);
  }
}

describe('the transaction wizard', { skip: h.skip, timeout }, () => {
  it('F2 leads through the picker to the grid, F2 there adds rows, Ctrl+Enter sends the two valid of three and opens the receipt', async () => {
    const id = await account('Sihirbaz Müşteri');
    const { page, context, errors, missing, grid } = await open_grid('Sihirbaz Müşteri');
    assert.equal(await grid.locator('[data-slot="wizard-row"]').count(), 1);
    await type_row(grid, 0, { productName: 'Bilezik', weightGrams: '10', millesimal: '916', quantity: '2', laborValue: '10' });
    await page.keyboard.press('F2');
    await page.keyboard.press('F2');
    assert.equal(await grid.locator('[data-slot="wizard-row"]').count(), 3);
    assert.equal(await page.locator('[data-dialog="wizard-picker"]').count(), 0);
    await focused(page, '2:productName');
    await type_row(grid, 1, { productName: 'Yüzük', weightGrams: '5', millesimal: '585', quantity: '1', laborValue: '5' });
    await type_row(grid, 2, { productName: 'Küpe', weightGrams: '3' });
    assert.deepEqual(await grid.locator('[data-slot="wizard-row"]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-valid'))), ['true', 'true', 'false']);
    const sent = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/transactions/bulk')) sent.push(JSON.parse(r.postData()));
    });
    await page.keyboard.press('Control+Enter');
    await page.getByText('2 kalem işlem kaydedildi.').waitFor();
    await page.locator('[data-dialog="receipt"]').waitFor();
    assert.equal(await grid.count(), 0);
    assert.deepEqual(
      sent.map((body) => body.transactions.map((tx) => [tx.account_id, tx.type, tx.lines.map((l) => [l.product_name, l.weight_grams, l.quantity])])),
      [[[id, 'GOLD_RECEIVED', [['Bilezik', 10, 2], ['Yüzük', 5, 1]]]]],
    );
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('Düzenle on a list row opens its rows in the grid, and saving replaces it on the service', async () => {
    const id = await account('Düzen Müşteri');
    const r = await fetch(`${h.backend.apiUrl}/transactions`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${h.company.sessions.OWNER.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({
        type: 'GOLD_RECEIVED',
        account_id: id,
        lines: [{ line_type: 'GOLD', direction: 'IN', product_name: 'Bilezik', weight_grams: 10, millesimal_fineness: 916 }],
      }),
    });
    assert.equal(r.status, 201);
    const tx = (await r.json()).data;
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/transactions' });
    page.setDefaultTimeout(15_000);
    const row = page.locator('[data-slot="transaction-row"]').filter({ hasText: 'Düzen Müşteri' });
    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Düzenle' }).click();
    const grid = page.locator('[data-slot="wizard-grid"]');
    await grid.waitFor();
    assert.equal(await cell(grid, 0, 'productName').inputValue(), 'Bilezik');
    // A click selects what the cell holds, so typing replaces it.
    await cell(grid, 0, 'weightGrams').click();
    await grid.page().evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await cell(grid, 0, 'weightGrams').pressSequentially('12');
    const sent = [];
    page.on('request', (q) => {
      if (q.url().endsWith('/transactions/bulk')) sent.push(JSON.parse(q.postData()));
    });
    await page.keyboard.press('Control+Enter');
    await page.getByText('İşlem güncellendi (1 kalem).').waitFor();
    assert.deepEqual(
      sent.map((b) => b.transactions.map((t) => [t.replace_transaction_id, t.lines.map((l) => l.weight_grams)])),
      [[[tx.id, [12]]]],
    );
    const left = await h.backend.sql(`SELECT count(*) FROM transactions WHERE id = '${tx.id}' AND deleted_at IS NULL`);
    assert.equal(String(left).trim(), '0');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('next-week entry on a workshop account is closed on a Friday and sent on a Saturday', async () => {
    await account('Cuma Atölye', 'WORKSHOP');
    const friday = await open_grid('Cuma Atölye', { type: null, now: '2026-12-18T10:00:00+03:00' });
    assert.equal(await friday.grid.locator('[data-slot="wizard-next-week"]').isDisabled(), true);
    await friday.context.close();

    await account('Cumartesi Atölye', 'WORKSHOP');
    const { page, context, grid } = await open_grid('Cumartesi Atölye', { type: 'Altın Verildi', now: '2026-12-19T10:00:00+03:00' });
    const toggle = grid.locator('[data-slot="wizard-next-week"]');
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    await type_row(grid, 0, { productName: 'Bilezik', weightGrams: '10', millesimal: '916' });
    const sent = [];
    page.on('request', (q) => {
      if (q.url().endsWith('/transactions/bulk')) sent.push(JSON.parse(q.postData()));
    });
    await page.keyboard.press('Control+Enter');
    await page.getByText('1 kalem işlem kaydedildi.').waitFor();
    assert.deepEqual(sent.map((b) => b.transactions.map((t) => t.for_next_week)), [[true]]);
    await context.close();
  });

  it('the calculator takes the rows on screen off the account’s fine-gold debt and writes the gross to weigh into a new row', async () => {
    const id = await account('Borçlu Müşteri');
    const r = await fetch(`${h.backend.apiUrl}/transactions`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${h.company.sessions.OWNER.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ type: 'GOLD_GIVEN', account_id: id, lines: [{ line_type: 'GOLD', direction: 'OUT', product_name: 'Has', weight_grams: 20, millesimal_fineness: 1000 }] }),
    });
    assert.equal(r.status, 201, await r.text());
    const { page, context, errors, missing, grid } = await open_grid('Borçlu Müşteri');
    await type_row(grid, 0, { productName: 'Bilezik', weightGrams: '10', millesimal: '916' });
    await grid.locator('[data-slot="wizard-calculator"]').click();
    await page.getByRole('tab', { name: 'Has Borç' }).click();
    await page.locator('[data-slot="calc-remaining"]', { hasText: /10,84/ }).waitFor();
    await page.locator('[data-field="calc-target"]').fill('5');
    await page.getByRole('button', { name: '750', exact: true }).click();
    await page.locator('[data-slot="calc-gross"]', { hasText: /6,67/ }).waitFor();
    await page.getByRole('button', { name: 'Miktara Uygula' }).click();
    await page.getByText('Miktara uygulandı').waitFor();
    assert.deepEqual([await cell(grid, 1, 'weightGrams').inputValue(), await cell(grid, 1, 'millesimal').inputValue()], ['6,67', '750']);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

});

describe('the grid’s cells, keys and refusals', { skip: h.skip, timeout }, () => {
  it('number cells refuse letters, minus signs, extra decimals and figures past their limit; the description is cut', async () => {
    await account('Girdi Müşteri');
    const { page, context, grid } = await open_grid('Girdi Müşteri');
    const seen = [];
    for (const [field, typed] of [
      ['weightGrams', 'abc'],
      ['weightGrams', '-5'],
      ['weightGrams', '1,23456'],
      ['weightGrams', '12345678901234567890'],
      ['millesimal', '1001'],
      ['quantity', '2,5'],
    ]) {
      await cell(grid, 0, field).focus();
      await page.keyboard.press('Control+A');
      await page.keyboard.press('Delete');
      await page.keyboard.insertText(typed);
      seen.push([field, typed, await cell(grid, 0, field).inputValue()]);
    }
    assert.deepEqual(
      seen.filter(([, , shown]) => shown !== ''),
      [],
    );
    await cell(grid, 0, 'description').focus();
    await page.keyboard.insertText('x'.repeat(10_000));
    assert.equal((await cell(grid, 0, 'description').inputValue()).length, 1000);
    // Left, the number cells still hold nothing: no half-read figure was kept.
    assert.deepEqual(await Promise.all(['weightGrams', 'millesimal', 'quantity'].map((f) => cell(grid, 0, f).inputValue())), ['', '', '']);
    await context.close();
  });

  it('Enter walks the cells of a row and adds a row after the last', async () => {
    await account('Enter Müşteri');
    const { page, context, errors, missing, grid } = await open_grid('Enter Müşteri');
    await cell(grid, 0, 'productName').click();
    for (const expected of ['0:weightGrams', '0:millesimal', '0:quantity', '0:laborValue', '1:productName']) {
      await page.keyboard.press('Enter');
      await focused(page, expected);
    }
    assert.equal(await grid.locator('[data-slot="wizard-row"]').count(), 2);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a save the service refuses with details toasts them joined and keeps the grid as it was', async () => {
    await account('Red Müşteri');
    const { page, context, grid } = await open_grid('Red Müşteri');
    await page.route('**/transactions/bulk', (route) =>
      route.fulfill({
        status: 422,
        contentType: 'application/json',
        body: JSON.stringify({ error: { code: 'VALIDATION_ERROR', message: 'refused', details: [{ message: 'a' }, { message: 'b' }] } }),
      }),
    );
    await type_row(grid, 0, { productName: 'Bilezik', weightGrams: '10', millesimal: '916' });
    await page.keyboard.press('Control+Enter');
    await page.getByText('a, b', { exact: true }).waitFor();
    assert.equal(await grid.count(), 1);
    assert.equal(await cell(grid, 0, 'productName').inputValue(), 'Bilezik');
    await context.close();
  });

  it('without a valid row nothing is sent; Escape on a row with data asks before leaving', async () => {
    await account('Boş Müşteri');
    const { page, context, grid } = await open_grid('Boş Müşteri');
    let sent = 0;
    await page.route('**/transactions/bulk', (route) => {
      sent += 1;
      return route.continue();
    });
    await type_row(grid, 0, { productName: 'Küpe' });
    await page.keyboard.press('Control+Enter');
    await page.getByText('En az 1 geçerli satır gerekli.').waitFor();
    assert.equal(sent, 0);
    await page.keyboard.press('Escape');
    await page.getByText('Kaydedilmemiş veriler var').waitFor();
    await page.keyboard.press('Escape');
    await page.getByText('Kaydedilmemiş veriler var').waitFor({ state: 'detached' });
    assert.equal(await grid.count(), 1);
    await context.close();
  });
});

// Each block has its own time limit; the entry aids have theirs.
describe('the entry aids of the wizard', { skip: h.skip, timeout }, () => {
  it('the product box title-cases on Enter, creates a new kind once on Shift+Enter, and its Escape closes only the list', async () => {
    await account('Ürün Müşteri');
    const { page, context, errors, missing, grid } = await open_grid('Ürün Müşteri');
    const product = cell(grid, 0, 'productName');
    await product.click();
    await frames(page);
    await product.pressSequentially('kolye ucu');
    await page.locator('[data-list="product"]').waitFor();
    await page.keyboard.press('Enter');
    await focused(page, '0:weightGrams');
    assert.equal(await product.inputValue(), 'Kolye Ucu');

    const creates = [];
    page.on('request', (r) => {
      if (r.method() === 'POST' && r.url().endsWith('/product-kinds')) creates.push(JSON.parse(r.postData()));
    });
    await page.keyboard.press('F2');
    await focused(page, '1:productName');
    await frames(page);
    await cell(grid, 1, 'productName').pressSequentially('zümrüt SET');
    await page.locator('[data-item="create"]').waitFor();
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.press('Shift+Enter');
    await page.getByText('Ürün eklendi: Zümrüt Set').waitFor();
    assert.deepEqual(creates, [{ name: 'Zümrüt Set' }]);
    assert.equal(await cell(grid, 1, 'productName').inputValue(), 'Zümrüt Set');
    const stored = await h.backend.sql(`SELECT name FROM product_kinds WHERE company_id = '${h.company.id}' AND name = 'Zümrüt Set'`);
    assert.equal(String(stored).trim(), 'Zümrüt Set');

    // The list open: Escape closes it and nothing else; the next one asks to leave.
    await cell(grid, 1, 'productName').pressSequentially('x');
    await page.locator('[data-list="product"]').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('[data-list="product"]').waitFor({ state: 'detached' });
    assert.equal(await page.getByText('Kaydedilmemiş veriler var').count(), 0);
    await page.keyboard.press('Escape');
    await page.getByText('Kaydedilmemiş veriler var').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('the labour memory fills fineness and labour with their seals, and a labour typed otherwise offers the defined one back', async () => {
    const id = await account('Hafıza Müşteri');
    const r = await fetch(`${h.backend.apiUrl}/accounts/${id}/labor-rates`, {
      method: 'POST',
      headers: owner(),
      body: JSON.stringify({ product_name: 'Kolye Ucu', millesimal: 916, labor_type: 'mm', labor_rate: 25 }),
    });
    assert.equal(r.status, 201, await r.text());
    const { page, context, errors, missing, grid } = await open_grid('Hafıza Müşteri', { type: 'Altın Verildi' });
    await cell(grid, 0, 'productName').click();
    await frames(page);
    await cell(grid, 0, 'productName').pressSequentially('kolye u');
    const option = page.locator('[data-list="product"] [data-item="option"]').filter({ hasText: 'Kolye Ucu' });
    assert.equal(await option.locator('[data-slot="product-rate-chip"]').textContent(), '916 · 25‰');
    await page.keyboard.press('Enter');
    await focused(page, '0:weightGrams');
    const row = grid.locator('[data-slot="wizard-row"]').first();
    assert.deepEqual(
      [await cell(grid, 0, 'productName').inputValue(), await cell(grid, 0, 'millesimal').inputValue(), await cell(grid, 0, 'laborValue').inputValue()],
      ['Kolye Ucu', '916', '25'],
    );
    assert.equal(await row.locator('[data-slot="memory-seal"]').count(), 2);
    await type_row(grid, 0, { laborValue: '30' });
    const diff = row.locator('[data-slot="memory-diff"]');
    assert.equal(await diff.textContent(), '≠ 25‰');
    assert.match(await diff.getAttribute('title'), /Bu satırda: 30‰\. Tanım değişmedi\. Tıklayınca/);
    await diff.click();
    assert.equal(await cell(grid, 0, 'laborValue').inputValue(), '25');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a stable scale reading fills the focused weight cell, an unstable one does not, and "Elle gir" holds what is typed', async () => {
    await account('Terazi Müşteri');
    const scale = {
      id: 's1',
      name: 'Tezgâh',
      transport: { type: 'serial', port: '/dev/ttyUSB0', settings: { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 } },
      protocol: 'and-fx',
      defaultUnit: 'g',
      stability: { samples: 5, toleranceUg: 2000 },
      autoConnect: true,
    };
    const host = {
      ...QUIET_HOST,
      get_scale_overview: {
        value: { settings: { scales: [scale], autoFill: true, activeProbe: false, staleAfterMs: 60_000 }, protocols: [], statuses: { s1: { status: 'connected' } } },
      },
    };
    const { page, context, errors, missing, grid } = await open_grid('Terazi Müşteri', { host });
    const emit = (weight) => page.evaluate((w) => window.__vostFake.emit('scale-weight', { scaleId: 's1', weight: w }), weight);
    const reading = { micrograms: 12_345_678, decimals: 2, unit: 'g', stable: false, status: 'ok', raw: '', at: '' };
    const weight = cell(grid, 0, 'weightGrams');
    await weight.focus();
    await emit(reading);
    await emit({ ...reading, stable: true });
    await page.waitForFunction(() => document.querySelector('[data-field="weightGrams"]')?.value === '12,35');
    assert.equal(await weight.evaluate((el) => el.readOnly), true);
    // An unstable reading after it leaves the figure alone.
    await emit({ ...reading, micrograms: 20_000_000 });
    assert.equal(await weight.inputValue(), '12,35');
    await grid.getByRole('button', { name: 'Elle gir' }).click();
    await page.waitForFunction(() => document.querySelector('[data-field="weightGrams"]')?.readOnly === false);
    await weight.focus();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText('7');
    await emit({ ...reading, micrograms: 30_000_000, stable: true });
    assert.equal(await weight.inputValue(), '7');
    await grid.getByRole('button', { name: 'Teraziye dön' }).waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a gold-rate chip fed by the price stream writes the rate, and the weight follows', async () => {
    const server = await exchange(pricePort);
    try {
      await account('Kur Müşteri');
      const { page, context, errors, missing, grid } = await open_grid('Kur Müşteri', { type: 'Nakit → Altın' });
      await page.waitForFunction(() => document.querySelector('[data-slot="price-ticker"] [data-connected="true"]'));
      // Fine gold at 100 USD a gram and 40 TRY a dollar: 4000 TRY a gram.
      server.tick('usdttry@ticker', 40);
      server.tick('paxgusdt@ticker', 3110.35);
      const buy = grid.locator('[data-slot="rate-chip"][data-side="buying"]');
      await buy.waitFor();
      assert.equal(await buy.textContent(), 'A 4.000,00');
      assert.equal(await buy.getAttribute('title'), 'Canlı altın alış kuru uygula (TRY/HAS g)');
      await type_row(grid, 0, { amountTl: '10000' });
      await buy.click();
      assert.equal(await cell(grid, 0, 'goldRate').inputValue(), '4.000,00');
      await grid.locator('[data-cell="value"]', { hasText: '2,50 g' }).waitFor();
      assert.deepEqual([errors, missing], [[], []]);
      await context.close();
    } finally {
      await server.close();
    }
  });

});

describe('copying a listed transaction, the live panel and the grid’s dialog', { skip: h.skip, timeout }, () => {
  it('"Kopyala" on a list row copies to another account with the mirror type and goes to that account after the save', async () => {
    const from = await account('Kaynak Müşteri');
    const to = await account('Hedef Müşteri');
    const r = await fetch(`${h.backend.apiUrl}/transactions`, {
      method: 'POST',
      headers: owner(),
      body: JSON.stringify({ type: 'CASH_RECEIVED', account_id: from, lines: [{ line_type: 'CASH', direction: 'IN', amount_tl: 500, description: 'avans' }] }),
    });
    const answer = await r.text();
    assert.equal(r.status, 201, answer);
    const source = JSON.parse(answer).data;
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/transactions' });
    page.setDefaultTimeout(15_000);
    await page.locator('[data-slot="transaction-row"]').filter({ hasText: 'Kaynak Müşteri' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Kopyala' }).click();
    const dialog = page.locator('[data-dialog="copy-transaction"]');
    await dialog.getByText('1 satır kopyalanacak').waitFor();
    await dialog.getByText(`Belge: #${source.document_no}`).waitFor();
    // The account list opens by itself; the source account's type may take the copy too.
    await page.getByPlaceholder('Cari hesap ara...').fill('Hedef');
    await page.getByRole('option', { name: 'Hedef Müşteri' }).click();
    await page.getByPlaceholder('İşlem tipi ara...').waitFor();
    assert.equal(await page.getByRole('option', { name: 'Nakit Verildi' }).getAttribute('data-checked'), 'true');
    await page.getByRole('option', { name: 'Nakit Verildi' }).click();
    const grid = page.locator('[data-slot="wizard-grid"]');
    await grid.waitFor();
    assert.match(await cell(grid, 0, 'description').inputValue(), /^avans \| Kaynak: Kaynak Müşteri - #\d+ - \d{2}\.\d{2}\.\d{4}$/);
    const sent = [];
    page.on('request', (q) => {
      if (q.url().endsWith('/transactions/bulk')) sent.push(JSON.parse(q.postData()));
    });
    await page.keyboard.press('Control+Enter');
    await page.getByText('1 kalem işlem kaydedildi.').waitFor();
    await page.waitForURL((url) => url.hash === `#/accounts/${to}`);
    assert.deepEqual(
      sent.map((b) => b.transactions.map((t) => [t.account_id, t.type, t.lines.map((l) => l.amount_tl)])),
      [[[to, 'CASH_GIVEN', [500]]]],
    );
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('the live-rate panel floats at the right, moves by its title bar and closes by its button', async () => {
    await account('Panel Müşteri');
    const { page, context, errors, missing, grid } = await open_grid('Panel Müşteri');
    await grid.locator('[data-slot="wizard-live-button"]').click();
    const panel = page.locator('[data-slot="wizard-live-panel"]');
    await panel.getByText('Yedek veri').waitFor();
    const width = await page.evaluate(() => window.innerWidth);
    const start = await panel.boundingBox();
    assert.deepEqual([Math.round(start.x), Math.round(start.width)], [width - 380, 360]);
    const title = await panel.locator('[data-slot="wizard-live-title"]').boundingBox();
    await page.mouse.move(title.x + 60, title.y + title.height / 2);
    await page.mouse.down();
    await page.mouse.move(title.x - 40, title.y + title.height / 2 + 50, { steps: 4 });
    await page.mouse.up();
    const moved = await panel.boundingBox();
    assert.deepEqual([Math.round(moved.x - start.x), Math.round(moved.y - start.y)], [-100, 50]);
    // Clicks elsewhere leave it open; its button closes it.
    await cell(grid, 0, 'productName').click();
    assert.equal(await panel.count(), 1);
    await panel.getByRole('button', { name: 'Kapat' }).click();
    assert.equal(await panel.count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('the grid is a full-screen dialog whose type box offers the group’s types; the picker’s Enter cap shows on a narrow window', async () => {
    await account('Tip Müşteri');
    const opened = await h.open('OWNER', { route: '/' });
    const { page, context, errors, missing } = opened;
    page.setDefaultTimeout(15_000);
    await page.setViewportSize({ width: 900, height: 700 });
    await page.keyboard.press('F2');
    const picker = page.locator('[data-dialog="wizard-picker"]');
    assert.equal(await picker.locator('kbd', { hasText: 'Enter' }).isVisible(), true);
    await picker.getByRole('combobox').first().click();
    await page.getByPlaceholder('Hesap ara...').fill('Tip Müşteri');
    await page.getByRole('option', { name: 'Tip Müşteri' }).click();
    await page.getByRole('option', { name: 'Altın Alındı', exact: true }).click();
    await page.getByRole('dialog', { name: 'Altın Alındı' }).waitFor();
    const grid = page.locator('[data-slot="wizard-grid"]');
    // A click on the dialog's edge leaves it open.
    await page.mouse.click(2, 2);
    await grid.getByRole('combobox', { name: 'İşlem Tipi' }).click();
    await page.getByPlaceholder('İşlem tipi ara...').fill('verildi');
    await page.getByRole('option', { name: 'Altın Verildi', exact: true }).click();
    await type_row(grid, 0, { productName: 'Bilezik', weightGrams: '10', millesimal: '916' });
    const sent = [];
    page.on('request', (q) => {
      if (q.url().endsWith('/transactions/bulk')) sent.push(JSON.parse(q.postData()));
    });
    await page.keyboard.press('Control+Enter');
    await page.getByText('1 kalem işlem kaydedildi.').waitFor();
    assert.deepEqual(sent.map((b) => b.transactions.map((t) => t.type)), [['GOLD_GIVEN']]);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

// Counts in the page the answers of the event stream, so a test knows it is open.
function note_stream() {
  window.__streamOpen = 0;
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await original(input, init);
    if (String(typeof input === 'string' ? input : input.url).endsWith('/notifications/stream') && response.ok) window.__streamOpen += 1;
    return response;
  };
}

describe('what a save tells the company’s other sessions', { skip: h.skip, timeout }, () => {
  it('a bulk save from the grid reaches another session’s open transactions list through the event stream', async () => {
    await account('Akış Müşteri');
    // The viewer's list is open first; it has no polling, so only the stream's invalidate can bring the row.
    const viewer = await h.open('VIEWER', { route: '/transactions', init: [[note_stream]] });
    viewer.page.setDefaultTimeout(15_000);
    await viewer.page.waitForFunction(() => window.__streamOpen > 0);
    assert.equal(await viewer.page.locator('[data-slot="transaction-row"]').filter({ hasText: 'Akış Müşteri' }).count(), 0);
    const reads = [];
    viewer.page.on('request', (q) => {
      if (/\/transactions(\?|$)/.test(new URL(q.url()).pathname + new URL(q.url()).search)) reads.push(q.url());
    });

    const { page, context, grid } = await open_grid('Akış Müşteri');
    await type_row(grid, 0, { productName: 'Bilezik', weightGrams: '10', millesimal: '916' });
    await page.keyboard.press('Control+Enter');
    await page.getByText('1 kalem işlem kaydedildi.').waitFor();

    await viewer.page.locator('[data-slot="transaction-row"]').filter({ hasText: 'Akış Müşteri' }).waitFor();
    assert.ok(reads.length >= 1);
    assert.deepEqual([viewer.errors, viewer.missing], [[], []]);
    await context.close();
    await viewer.context.close();
  });
});
