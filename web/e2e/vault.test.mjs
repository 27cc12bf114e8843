// The vault in Chromium against the real brenvika-api and PostgreSQL: the PIN on every visit, the
// position and the flows of a company whose transactions were saved through the service at set
// moments, the month link, a yearly summary that fails in the database, and a change made in another session.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { seed_company, sign_in } from './lib/backend.mjs';
import { START_TIME, screen_tests, timeout } from './lib/screen.mjs';

const h = screen_tests();
let seeded = 0;
const PIN = '2468';

async function call(company, method, path, body, session = company.sessions.OWNER) {
  const response = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${session.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = { status: response.status, body: await response.json() };
  assert.ok(response.ok, `${method} ${path}: ${JSON.stringify(answer.body)}`);
  return answer;
}

const gold = (direction, grams, extra = {}) => ({ line_type: 'GOLD', direction, weight_grams: grams, millesimal_fineness: 1000, ...extra });

/** Saves a transaction for the customer with the service's clock at `at`. */
async function save(company, account, at, type, lines, session = undefined) {
  h.setNow(at);
  await call(company, 'POST', '/transactions', { type, account_id: account, lines }, session);
}

/**
 * A company with a PIN and a customer: 10 g taken in June 2025, 4 g given with 0,5 g of labour in
 * March 2026, 1.000 cash taken in December 2026 (the current month at START_TIME).
 */
async function company_with_flows() {
  const company = await seed_company(h.backend, { name: `Kasa Kuyumcu ${++seeded}`, prefix: `v${seeded}` });
  await call(company, 'PUT', '/company/balance-pin', { new_pin: PIN });
  const account = await h.backend.sql(
    `INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', 'Müşteri', 'CUSTOMER') RETURNING id`,
  );
  await save(company, account, '2025-06-10T12:00:00+03:00', 'GOLD_RECEIVED', [gold('IN', 10)]);
  await save(company, account, '2026-03-05T12:00:00+03:00', 'GOLD_GIVEN', [gold('OUT', 4, { labor_has: 0.5, labor_type: 'mm', labor_rate: 20 })]);
  await save(company, account, '2026-12-02T12:00:00+03:00', 'CASH_RECEIVED', [{ line_type: 'CASH', direction: 'IN', amount_tl: 1000 }]);
  return { company, account };
}

/** The vault opened as the owner at START_TIME. */
const open_vault = (company) => h.open('OWNER', { route: '/vault', company, now: START_TIME });

async function type_pin(page) {
  await page.getByText('PIN Girin').waitFor();
  for (const digit of PIN) await page.keyboard.press(digit);
  await page.locator('[data-slot="vault-position"]').waitFor();
}

const position = (page) => page.locator('[data-slot="vault-position"]');
const flow = (page) => page.locator('[data-slot="vault-flow"]');
const goldCard = (page) => position(page).locator('[data-slot="vault-unit-card"][data-unit="gold"]');
const monthPanel = (page) => flow(page).locator('[data-slot="vault-month-panel"]');

describe('vault position and flows', { skip: h.skip, timeout }, () => {
  it('asks for the PIN on every visit and shows the position and the flows of each period', async () => {
    const { company } = await company_with_flows();
    const { page, context, errors, missing } = await open_vault(company);
    await type_pin(page);

    // 6 g in the vault, 6 g owed to the customer, 0,5 g of labour to collect.
    await goldCard(page).locator('[data-slot="vault-net"]').filter({ hasText: '0,50 gr' }).waitFor();
    assert.equal(await goldCard(page).locator('[data-line="vault"] .bv-vault-line-amount').innerText(), '6,00 gr');
    assert.equal(await goldCard(page).locator('[data-line="laborReceivable"] .bv-vault-line-amount').innerText(), '+0,50 gr');
    // Cash in the company's base currency; the customer's payment is owed back, so the net is 0.
    const cash = position(page).locator('[data-unit="cash"]');
    assert.equal(await cash.locator('[data-line="vault"] .bv-vault-line-amount').innerText(), '₺1.000,00');
    assert.equal(await cash.locator('[data-slot="vault-net"]').innerText(), '₺0,00');

    // The current year opens on the last month with gold moved: March, ended.
    await monthPanel(page).waitFor();
    assert.equal(await monthPanel(page).locator('[data-slot="vault-month-range"]').innerText(), '1–31 Mart');
    await flow(page).locator('[data-month="12"]').click();
    assert.equal(await monthPanel(page).locator('[data-slot="vault-month-range"]').innerText(), '1–17 Aralık · ay sürüyor');

    // The previous year has no running month, wherever one looks.
    await flow(page).getByLabel('Dönem').selectOption('previous');
    await monthPanel(page).locator('[data-slot="vault-month-range"]').filter({ hasText: 'Haziran' }).waitFor();
    for (const month of ['6', '12']) {
      await flow(page).locator(`[data-month="${month}"]`).click();
      assert.doesNotMatch(await flow(page).innerText(), /ay sürüyor/);
    }

    // All time: tiles and types, no month chart.
    await flow(page).getByLabel('Dönem').selectOption('all');
    await flow(page).locator('[data-slot="vault-type-table"]').getByText('Tüm zamanlar').waitFor();
    assert.equal(await flow(page).locator('[data-slot="vault-month-chart"]').count(), 0);
    assert.equal(await flow(page).locator('[data-slot="vault-tile"]').first().locator('strong').innerText(), '10,00 gr');

    // Leaving the vault locks it again.
    await page.getByRole('link', { name: 'Araçlar' }).click();
    await page.getByRole('link', { name: 'Kasa' }).click();
    await page.getByText('PIN Girin').waitFor();
    assert.equal(await position(page).count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

});

describe('vault position details', { skip: h.skip, timeout }, () => {
  it('opens the forex card over the sections below it and names a bar part in the tooltip', async () => {
    const { company, account } = await company_with_flows();
    const forex = (currency, amount) => [{ line_type: 'FOREX', direction: 'IN', forex_currency: currency, amount_forex: amount }];
    await save(company, account, '2026-12-03T12:00:00+03:00', 'FOREX_RECEIVED', forex('USD', 100));
    await save(company, account, '2026-12-04T12:00:00+03:00', 'FOREX_RECEIVED', forex('EUR', 50));
    const { page, context, errors, missing } = await open_vault(company);
    await type_pin(page);

    const card = position(page).locator('[data-slot="vault-forex-card"]');
    await card.waitFor();
    assert.equal(await card.locator('.bv-vault-forex-row').count(), 1);
    const flowTop = async () => (await flow(page).boundingBox()).y;
    const before = await flowTop();
    const closed = await card.boundingBox();
    await card.getByRole('button', { name: 'Tümü · 2' }).click();
    await card.locator('.bv-vault-forex-row').nth(1).waitFor();
    const opened = await card.boundingBox();
    assert.ok(opened.height > closed.height, 'the open card is taller');
    assert.equal(await flowTop(), before, 'the sections below stay where they were');
    await page.keyboard.press('Escape');
    await card.locator('.bv-vault-forex-row').nth(1).waitFor({ state: 'detached' });

    // The bars name their parts in the kit's tooltip, not in a browser title.
    const part = goldCard(page).locator('[data-slot="vault-bars"] .bv-vault-bar-part[data-line="vault"]');
    assert.equal(await part.getAttribute('title'), null);
    await part.hover();
    const tip = page.locator('[data-slot="tooltip-content"]');
    await tip.filter({ hasText: '6,00 gr' }).first().waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('vault month link', { skip: h.skip, timeout }, () => {
  it("opens the month's transactions with its dates", async () => {
    const { company } = await company_with_flows();
    const { page, context, errors } = await open_vault(company);
    await type_pin(page);
    await monthPanel(page).getByRole('link', { name: 'Bu ayın işlemlerini aç' }).click();
    await page.waitForFunction(() => location.hash.startsWith('#/transactions'));
    const query = new URLSearchParams(new URL(page.url()).hash.split('?')[1]);
    assert.deepEqual([query.get('from'), query.get('to')], ['2026-03-01', '2026-03-31']);
    assert.deepEqual(errors, []);
    await context.close();
  });

});

describe('vault failures', { skip: h.skip, timeout }, () => {
  it('keeps the position when the yearly summary fails, and the flows come back on retry', async () => {
    const { company } = await company_with_flows();
    // Two December sums so large that adding them overflows numeric: every flow read of 2026 fails
    // in PostgreSQL and the service answers 500; the balance sheet does not read them.
    const huge = `repeat('9', 131000)::numeric`;
    await h.backend.sql(`INSERT INTO vault_flow_sums (company_id, day, type, unit, kind, amount_in, amount_out)
      SELECT '${company.id}', d, 'GOLD_RECEIVED', 'GOLD_HAS', 'vault', ${huge}, 0
      FROM unnest(ARRAY['2026-12-01', '2026-12-02']::date[]) d`);
    const { page, context } = await open_vault(company);
    const summaries = [];
    page.on('response', (r) => r.url().includes('/vault/yearly-summary') && summaries.push(r.status()));
    await type_pin(page);
    await flow(page).getByText('Kasa bilgileri yüklenemedi.').waitFor();
    assert.ok(summaries.includes(500), JSON.stringify(summaries));
    await goldCard(page).locator('[data-slot="vault-net"]').filter({ hasText: '0,50 gr' }).waitFor();
    assert.equal(await position(page).getByText('Kasa bilgileri yüklenemedi.').count(), 0);
    await h.backend.sql(`DELETE FROM vault_flow_sums WHERE company_id = '${company.id}' AND amount_in > 1e100`);
    await flow(page).getByRole('button', { name: 'Tekrar dene' }).click();
    await monthPanel(page).waitFor();
    await context.close();
  });
});

describe('vault freshness', { skip: h.skip, timeout }, () => {
  it('follows a transaction saved in another session without a reload', async () => {
    const { company, account } = await company_with_flows();
    const { page, context, errors } = await open_vault(company);
    await type_pin(page);
    const vaultLine = goldCard(page).locator('[data-line="vault"] .bv-vault-line-amount');
    await vaultLine.filter({ hasText: '6,00 gr' }).waitFor();
    // The owner signed in elsewhere: the service tells the page's session, not its own.
    const elsewhere = await sign_in(h.backend, company.users.OWNER.username);
    await save(company, account, START_TIME.toISOString(), 'GOLD_RECEIVED', [gold('IN', 2.25)], elsewhere);
    await vaultLine.filter({ hasText: '8,25 gr' }).waitFor();
    await flow(page).locator('[data-slot="vault-tile"]').first().locator('strong').filter({ hasText: '2,25 gr' }).waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });
});
