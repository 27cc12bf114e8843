// The reports screen in Chromium against the real brenvika-api and PostgreSQL: the PIN first, a
// scrap recovery under the recoveries that still counts in the income, the statement listed and
// saved as PDF through the desktop's save dialog (a cancel is silent) and as a browser download,
// whose first page is kept as an image.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { seed_company } from '../lib/backend.mjs';
import { QUIET_HOST } from '../lib/fakeHost.mjs';
import { START_TIME, screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();
const PIN = '2468';
const artifacts = process.env.VOST_ARTIFACTS ?? join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'artifacts', 'e2e');
let seeded = 0;

async function call(company, method, path, body, session = company.sessions.OWNER) {
  const response = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${session.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = { status: response.status, body: await response.json().catch(() => null) };
  assert.ok(response.ok, `${method} ${path}: ${JSON.stringify(answer.body)}`);
  return answer;
}

const gold = (direction, grams, extra = {}) => ({ line_type: 'GOLD', direction, weight_grams: grams, millesimal_fineness: 1000, ...extra });

async function save(company, account, at, type, lines) {
  h.setNow(at);
  await call(company, 'POST', '/transactions', { type, account_id: account, lines });
}

/** A company with a PIN, a customer named with a slash and a workshop, and a few days of trade. */
async function company_with_trade() {
  const company = await seed_company(h.backend, { name: `Rapor Kuyumcu ${++seeded}`, prefix: `r${seeded}` });
  await call(company, 'PUT', '/company/balance-pin', { new_pin: PIN });
  const account = await h.backend.sql(
    `INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', 'Ayşe/Öz: Kuyum', 'CUSTOMER') RETURNING id`,
  );
  const workshop = await h.backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', 'Usta', 'WORKSHOP') RETURNING id`);
  await save(company, account, '2026-12-14T11:00:00+03:00', 'GOLD_GIVEN', [gold('OUT', 10, { labor_has: 0.5, labor_type: 'mm', labor_rate: 20 })]);
  await save(company, account, '2026-12-15T12:00:00+03:00', 'GOLD_RECEIVED', [{ ...gold('IN', 5), millesimal_fineness: 800 }]);
  await save(company, account, '2026-12-16T09:30:00+03:00', 'CASH_RECEIVED', [{ line_type: 'CASH', direction: 'IN', amount_tl: 250 }]);
  await save(company, workshop, '2026-12-17T09:00:00+03:00', 'FIRE_RECOVERY', [gold('IN', 1.25)]);
  return { company, account };
}

async function unlock(page) {
  await page.getByText('PIN Girin').waitFor();
  for (const digit of PIN) await page.keyboard.press(digit);
  await page.locator('[data-tab="ozet"]').waitFor();
}

async function list_statement(page) {
  await page.getByRole('radio', { name: 'Cari Ekstre' }).click();
  await page.locator('[data-tab="ekstre"]').waitFor();
  await page.getByText('Ekstre görüntülemek için bir cari hesap seçin.').waitFor();
  await page.getByRole('combobox').filter({ hasText: 'Hesap seçin...' }).click();
  await page.getByRole('option', { name: 'Ayşe/Öz: Kuyum' }).click();
  await page.getByText("'ye basın.").waitFor();
  // Enter anywhere on the page lists it.
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Enter');
  await page.locator('.bv-statement-table').waitFor();
}

describe('reports', { skip: h.skip, timeout }, () => {
  it('asks for the PIN, then counts a scrap recovery in the income under the recoveries', async () => {
    const { company } = await company_with_trade();
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/reports', company, now: START_TIME });
    await unlock(page);
    await page.getByRole('radio', { name: 'Kâr / Zarar' }).click();
    // The period of the tab: this month, which holds the whole trade.
    await page.locator('[data-tab="karloss"]').getByRole('radio', { name: 'Bu Ay' }).click();
    const recoveries = page.locator('[data-list="recoveries"]');
    await recoveries.getByText('Fire Kazanımı').waitFor();
    assert.equal(await recoveries.locator('.bv-num').innerText(), '+1,25 gr');
    // Not among the plain income rows, but in the income subtotal: labour 0,5 + recovery 1,25.
    assert.equal(await page.locator('[data-list="income"] > .bv-pl-rows [data-code="7010"]').count(), 0);
    const subtotal = page.locator('[data-list="income"] .bv-pl-subtotals li').filter({ hasText: 'Altın' });
    assert.equal(await subtotal.locator('.bv-num').innerText(), '1,75 gr');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('saves the statement through the save dialog; a cancelled dialog says nothing', async () => {
    const { company } = await company_with_trade();
    const host = { ...QUIET_HOST, save_dialog_file: { value: '/home/ayse/Ekstre.pdf' } };
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/reports', company, now: START_TIME, host });
    await unlock(page);
    await list_statement(page);
    const rows = page.locator('.bv-statement-table tbody tr');
    assert.equal(await rows.count(), 5); // opening, three entries, closing
    assert.match(await rows.nth(1).innerText(), /10,00 has \+ 0,50 işçilik/);

    await page.getByRole('button', { name: 'Hesap Ekstresini İndir' }).click();
    await page.getByText('PDF kaydedildi: /home/ayse/Ekstre.pdf').waitFor({ timeout: 60_000 });
    const call = await page.evaluate(() => window.__vostFake.calls.find((c) => c.cmd === 'save_dialog_file'));
    assert.equal(call.args.suggestedName, 'Ekstre-Ayşe-Öz- Kuyum-2026-12-17.pdf');
    assert.ok(Buffer.from(call.args.base64Data, 'base64').subarray(0, 5).toString() === '%PDF-');

    await page.evaluate(() => {
      window.__vostFake.answers.save_dialog_file = { error: 'Kaydetme iptal edildi' };
      window.__vostFake.calls.length = 0;
    });
    await page.getByRole('button', { name: 'Hesap Ekstresini İndir' }).click();
    await page.waitForFunction(() => window.__vostFake.calls.some((c) => c.cmd === 'save_dialog_file'), null, { timeout: 60_000 });
    await page.getByRole('button', { name: 'Hesap Ekstresini İndir' }).and(page.locator(':enabled')).waitFor();
    assert.equal(await page.locator('[data-sonner-toast][data-type="error"]').count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('downloads the statement in a browser, and its first page reads as a statement', async () => {
    const { company } = await company_with_trade();
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/reports', company, now: START_TIME, host: null });
    await unlock(page);
    await list_statement(page);
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 60_000 }),
      page.getByRole('button', { name: 'Hesap Ekstresini İndir' }).click(),
    ]);
    assert.equal(download.suggestedFilename(), 'Ekstre-Ayşe-Öz- Kuyum-2026-12-17.pdf');
    mkdirSync(artifacts, { recursive: true });
    const file = join(artifacts, 'statement.pdf');
    await download.saveAs(file);
    const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
    for (const expected of ['Hesap Ekstresi', 'Ayşe/Öz: Kuyum · Müşteri', 'Devreden bakiye', 'Dönem sonu bakiyesi', 'Sayfa 1 / 1', '10,00 has + 0,50', 'Altın Verildi'])
      assert.ok(text.includes(expected), `${expected} in\n${text}`);
    execFileSync('pdftoppm', ['-png', '-r', '80', '-f', '1', '-l', '1', '-singlefile', file, join(artifacts, 'statement-page-1')]);
    assert.ok(readFileSync(join(artifacts, 'statement-page-1.png')).length > 1000);
    writeFileSync(join(artifacts, 'statement.txt'), text);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
