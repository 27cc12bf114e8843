// Workshops in Chromium against the real brenvika-api and PostgreSQL: the redirect to the first
// workshop, a workshop made with its account, rows typed by keyboard and saved into the week, the
// scrap gauge, archive, restore and delete, a craftsman kept to its own workshop, and the
// comparison of a seeded week with the owner's ledger.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { seed_company, sign_in } from './lib/backend.mjs';
import { START_TIME, screen_tests, timeout } from './lib/screen.mjs';

const h = screen_tests();
let seeded = 0;

async function call(session, method, path, body) {
  const response = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${session.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json().catch(() => null) };
}

async function ok(session, method, path, body) {
  const a = await call(session, method, path, body);
  assert.ok(a.status < 300, `${method} ${path}: ${JSON.stringify(a.body)}`);
  return a.body?.data;
}

const company = async () => seed_company(h.backend, { name: `Atölye Kuyumcu ${++seeded}`, prefix: `w${seeded}` });
async function opened(role, options) {
  const o = await h.open(role, options);
  o.page.setDefaultTimeout(15_000);
  return o;
}
const summary = (page, slot) => page.locator(`[data-slot="week-summary"] [data-slot="${slot}"] dd`);

describe('workshops 1', { skip: h.skip, timeout }, () => {
  it('a workshop made with its account takes rows typed by keyboard, and its week and gauge follow', async () => {
    const c = await company();
    await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Zeta', type: 'CASTING' });
    await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Çarşı', type: 'POLISHING' });
    const { page, context, errors, missing } = await opened('OWNER', { route: '/workshops', company: c, now: START_TIME });
    // Turkish order: Ç after C, before Z.
    await page.getByRole('heading', { name: 'Çarşı' }).waitFor();

    await page.getByRole('button', { name: 'Atölye Ekle' }).click();
    await page.getByLabel('Atölye Adı').fill('Döküm Atölyesi');
    await page.getByLabel('Fire Eşiği (%)').fill('3');
    await page.getByRole('button', { name: 'Ekle', exact: true }).click();
    await page.getByRole('heading', { name: 'Döküm Atölyesi' }).waitFor();
    const id = page.url().split('/workshops/')[1];
    const account = await h.backend.sql(`SELECT a.type || '/' || COALESCE(a.phone, '-') FROM workshops w JOIN accounts a ON a.id = w.linked_account_ids[1] WHERE w.id = '${id}'`);
    assert.equal(account, 'WORKSHOP/-');
    await page.getByText('Hafta bakiyesi henüz yok').waitFor();

    // Three rows by keyboard: product, fineness, weight, description; Enter on the last field
    // opens the next row, which takes the fineness of the row before (typed over here).
    await page.keyboard.press('F1');
    const sheet = page.locator('[data-slot="entry-sheet"]');
    await sheet.waitFor();
    const focused = () => page.waitForFunction(() => document.activeElement?.hasAttribute('data-cell'));
    await focused();
    const rowOfFocus = (n) =>
      page.waitForFunction((i) => [...document.querySelectorAll('[data-slot="entry-sheet"] tbody tr')].indexOf(document.activeElement?.closest('tr')) === i, n);
    for (const [i, [product, fineness, weight]] of [
      ['Bilezik', '916', '10'],
      ['Hurda', '1000', '5'],
      ['Küpe', '750', '2'],
    ].entries()) {
      await rowOfFocus(i);
      for (const text of [product, fineness, weight, '']) {
        await page.keyboard.press('Control+A');
        await page.keyboard.type(text);
        await page.keyboard.press('Enter');
      }
    }
    await sheet.locator('[data-slot="valid-count"]', { hasText: '3/4 geçerli' }).waitFor();
    await page.keyboard.press('Control+Enter');
    await page.getByText('3 hareket kaydedildi — H51/2026.').waitFor();
    await sheet.waitFor({ state: 'detached' });
    await page.getByText('Hafta 51 / 2026', { exact: false }).waitFor();
    await summary(page, 'given').filter({ hasText: '15,66 g has' }).waitFor();

    // Scrap over the threshold, declared in another session: 0,5 of 15,66 is 3,19 %.
    h.setNow(START_TIME.toISOString());
    const other = await sign_in(h.backend, c.users.OWNER.username);
    await ok(other, 'POST', `/workshops/${id}/movements/bulk`, {
      week_number: 51,
      week_year: 2026,
      movements: [{ movement_type: 'FIRE_LOSS', weight_grams: 0.5, millesimal_fineness: 1000, product_name: 'Fire' }],
    });
    await page.locator('[data-slot="gauge"][data-zone="critical"]').waitFor();
    assert.match(await page.locator('[data-slot="gauge"]').textContent(), /Fire oranı · Kritik · %3\.19 \/ %3\.00/);
    await summary(page, 'given-out').filter({ hasText: '0,00 g has' }).waitFor();
    assert.equal(await page.locator('[data-slot="in-table"] tbody tr').count(), 3);
    assert.equal(await page.locator('[data-slot="out-table"] tbody tr').count(), 1);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('workshops 2', { skip: h.skip, timeout }, () => {
  it('a workshop is archived, restored and deleted', async () => {
    const c = await company();
    const w = await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Gravür', type: 'ENGRAVING' });
    const { page, context, errors, missing } = await opened('OWNER', { route: `/workshops/${w.id}`, company: c, now: START_TIME });
    await page.getByRole('heading', { name: 'Gravür' }).waitFor();
    await page.getByRole('button', { name: 'İşlemler' }).first().click();
    await page.getByRole('menuitem', { name: 'Arşivle' }).click();
    await page.getByRole('dialog').getByRole('button', { name: /^Arşivle/ }).click();
    await page.getByText('"Gravür" atölyesi arşivlendi.').waitFor();
    // No active workshop left: the list stays.
    await page.getByText('Henüz atölye yok').waitFor();
    assert.equal(await h.backend.sql(`SELECT is_active::text FROM workshops WHERE id = '${w.id}'`), 'false');

    await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Kalıp', type: 'MOLDING' });
    // /workshops goes straight to the active one.
    await page.reload();
    await page.getByRole('heading', { name: 'Kalıp' }).waitFor();
    await page.getByRole('button', { name: 'Arşiv', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Gravür').first().waitFor();
    await dialog.getByRole('button', { name: 'Geri Al' }).click();
    await page.getByText('"Gravür" atölyesi arşivden geri alındı.').waitFor();
    await ok(c.sessions.OWNER, 'POST', `/workshops/${w.id}/deactivate`);
    await page.reload();
    await page.getByRole('button', { name: 'Arşiv', exact: true }).click();
    await dialog.getByRole('button', { name: 'Sil' }).click();
    await page.getByRole('dialog').last().getByRole('button', { name: /^Sil/ }).click();
    await page.getByText('"Gravür" atölyesi silindi.').waitFor();
    assert.equal(await h.backend.sql(`SELECT count(*)::text FROM workshops WHERE id = '${w.id}'`), '0');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('workshops 3', { skip: h.skip, timeout }, () => {
  it('a craftsman sees its own workshop without the owner’s buttons and is refused another', async () => {
    const c = await company();
    const mine = await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Usta Tezgâhı', craftsmen_ids: [c.sessions.CRAFTSMAN.userId] });
    const other = await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Başka', type: 'CUSTOM' });
    await ok(c.sessions.OWNER, 'POST', `/workshops/${mine.id}/deactivate`);
    const { page, context, errors, missing } = await opened('CRAFTSMAN', { route: '/workshops', company: c, now: START_TIME });
    await page.getByText('Henüz atölye yok').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Atölye Ekle' }).count(), 0);
    await page.getByRole('button', { name: 'Pasif Olanları Göster' }).click();
    const card = page.locator('[data-slot="workshop-card"]');
    await card.waitFor();
    assert.equal(await card.count(), 1);
    await card.getByText('Usta Tezgâhı').waitFor();
    assert.equal(await card.getByRole('button', { name: 'Pasife Al' }).count(), 0);

    // With a week of its own the card names the craftsman's side.
    await ok(c.sessions.OWNER, 'POST', `/workshops/${mine.id}/reactivate`);
    h.setNow(START_TIME.toISOString());
    await ok(c.sessions.CRAFTSMAN, 'POST', `/workshops/${mine.id}/movements/bulk`, {
      week_number: 51,
      week_year: 2026,
      movements: [{ movement_type: 'DEPOSIT', weight_grams: 4, millesimal_fineness: 1000, product_name: 'Hurda' }],
    });
    await ok(c.sessions.OWNER, 'POST', `/workshops/${mine.id}/deactivate`);
    await page.reload();
    // The toggle may come back either way after the reload; the inactive ones are wanted.
    const toggle = page.getByRole('button', { name: /Olanları Göster/ });
    if ((await toggle.textContent()).includes('Pasif')) await toggle.click();
    await card.getByText('Ham Altın').waitFor();
    await card.getByText('Teslim').waitFor();
    assert.deepEqual(await card.locator('dd').allTextContents(), ['4.00g', '0.00g', '4.00g']);

    const refused = await call(c.sessions.CRAFTSMAN, 'GET', `/workshops/${other.id}`);
    assert.equal(refused.body.error.code, 'WORKSHOP_NOT_FOUND');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});

describe('workshops 4', { skip: h.skip, timeout }, () => {
  it('the owner compares a week of the ledger with the craftsman’s records in the company’s days', async () => {
    const c = await company();
    const w = await ok(c.sessions.OWNER, 'POST', '/workshops', { name: 'Döküm', create_account: true, craftsmen_ids: [c.sessions.CRAFTSMAN.userId] });
    const account = w.linked_account_ids[0];
    const gold = (direction, grams) => [{ line_type: 'GOLD', direction, weight_grams: grams, millesimal_fineness: 1000, product_name: 'Bilezik' }];
    const owner = async (at, type, direction, grams) => {
      h.setNow(at);
      await ok(c.sessions.OWNER, 'POST', '/transactions', { type, account_id: account, lines: gold(direction, grams) });
    };
    const craftsman = async (at, movement_type, grams) => {
      h.setNow(at);
      await ok(c.sessions.CRAFTSMAN, 'POST', `/workshops/${w.id}/movements/bulk`, {
        week_number: 51,
        week_year: 2026,
        movements: [{ movement_type, weight_grams: grams, millesimal_fineness: 1000, product_name: 'Bilezik' }],
      });
    };
    await owner('2026-12-15T10:00:00+03:00', 'GOLD_GIVEN', 'OUT', 10);
    await craftsman('2026-12-15T11:00:00+03:00', 'DEPOSIT', 10);
    // 01:00 in Istanbul is still the day before in UTC; the day is the company's.
    await owner('2026-12-16T01:00:00+03:00', 'GOLD_RECEIVED', 'IN', 5);
    await craftsman('2026-12-16T09:00:00+03:00', 'OUTPUT', 5);
    await owner('2026-12-16T12:00:00+03:00', 'GOLD_GIVEN', 'OUT', 3);
    await craftsman('2026-12-16T12:30:00+03:00', 'DEPOSIT', 2.5);
    await owner('2026-12-16T14:00:00+03:00', 'GOLD_RECEIVED', 'IN', 1);
    h.setNow(START_TIME.toISOString());

    const { page, context, errors, missing } = await opened('OWNER', { route: `/workshops/${w.id}`, company: c, now: START_TIME });
    const cmp = page.locator('[data-slot="comparison"]');
    await cmp.getByText('Atölye Kayıtları (Hasan Usta)').waitFor();
    await cmp.locator('li[data-status="owner_only"]').waitFor();
    const statuses = await cmp.locator('li').evaluateAll((items) => items.map((li) => li.getAttribute('data-status')).sort());
    assert.deepEqual(statuses, ['amount_mismatch', 'matched', 'matched', 'owner_only']);
    assert.equal(await cmp.locator('[data-slot="difference-count"]').textContent(), '2 fark');
    await cmp.getByText('Has farkı: İşletmeci 3.000g has / Usta 2.500g has').waitFor();
    assert.match(await cmp.locator('[data-slot="totals-OUTPUT"]').textContent(), /1,00 fark · %16,7/);

    // Two outputs of the craftsman posted to the workshop's account through the wizard.
    await craftsman(START_TIME.toISOString(), 'OUTPUT', 2);
    h.setNow(START_TIME.toISOString());
    const outs = page.locator('[data-slot="out-table"] tbody tr');
    await page.waitForFunction(() => document.querySelectorAll('[data-slot="out-table"] tbody tr').length === 2);
    await page.locator('[data-slot="out-table"] thead input[type="checkbox"]').check();
    assert.equal(await outs.count(), 2);
    await page.getByText('2 seçili').waitFor();
    await page.getByRole('button', { name: 'Cari hesaba aktar' }).click();
    const post = page.getByRole('dialog');
    await post.getByText('2 hareket · 7,00 g brüt').waitFor();
    await post.getByRole('button', { name: 'Aktar' }).click();
    // The wizard opens on the account with one row per movement.
    await page.waitForFunction(() => [...document.querySelectorAll('input, textarea')].filter((i) => i.value === 'Atölye: Döküm · H51').length === 2);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
