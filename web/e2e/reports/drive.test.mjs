// Drive export outside the online edition (a lan-client build), with the preference on, against
// the real brenvika-api whose Drive provider records what it is sent.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { START_TIME, screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests({ edition: 'lan-client', standIns: true });
const PIN = '1357';

async function call(method, path, body) {
  const response = await fetch(`${h.backend.apiUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${h.company.sessions.OWNER.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.ok(response.ok, `${method} ${path}: ${response.status}`);
}

describe('Drive export', { skip: h.skip, timeout: 2 * timeout }, () => {
  it('sends the statement and the profit and loss as sheets, and says the file name', async () => {
    await call('PUT', '/company/balance-pin', { new_pin: PIN });
    await call('PUT', '/user/preferences', { google_drive_enabled: true });
    const account = await h.backend.sql(
      `INSERT INTO accounts (company_id, name, type) VALUES ('${h.company.id}', 'Drive Müşteri', 'CUSTOMER') RETURNING id`,
    );
    h.setNow('2026-12-16T12:00:00+03:00');
    await call('POST', '/transactions', { type: 'GOLD_GIVEN', account_id: account, lines: [{ line_type: 'GOLD', direction: 'OUT', weight_grams: 3, millesimal_fineness: 1000, labor_has: 0.2, labor_type: 'mm', labor_rate: 20 }] });
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/reports', now: START_TIME });
    await page.getByText('PIN Girin').waitFor();
    for (const digit of PIN) await page.keyboard.press(digit);

    await page.getByRole('radio', { name: 'Cari Ekstre' }).click();
    await page.getByRole('combobox').filter({ hasText: 'Hesap seçin...' }).click();
    await page.getByRole('option', { name: 'Drive Müşteri' }).click();
    await page.getByRole('button', { name: /Listele/ }).click();
    await page.locator('.bv-statement-table').waitFor();
    await page.getByRole('button', { name: "Drive'a Aktar" }).click();
    await page.getByText(`"Cari Ekstre - Drive Müşteri.xlsx" Drive'a aktarıldı.`).waitFor();
    const statement = h.backend.sheets().at(-1);
    assert.equal(statement.report_name, 'Cari Ekstre - Drive Müşteri');
    assert.equal(statement.company_name, h.company.name);
    assert.deepEqual(statement.headers.slice(0, 4), ['Tarih / Saat', 'Belge', 'İşlem', 'Açıklama']);
    assert.equal(statement.rows.length, 3); // opening, the entry, closing
    assert.equal(statement.rows[1][3], '3,00 has + 0,20 işçilik');

    await page.getByRole('radio', { name: 'Kâr / Zarar' }).click();
    await page.locator('[data-tab="karloss"]').getByRole('radio', { name: 'Bu Ay' }).click();
    await page.locator('[data-list="income"]').getByText('Alınan İşçilik').waitFor();
    await page.getByRole('button', { name: "Google Drive'a Aktar" }).click();
    await page.getByText(`"Kâr / Zarar Özeti.xlsx" Drive'a aktarıldı.`).waitFor();
    const pl = h.backend.sheets().at(-1);
    assert.deepEqual(pl.headers, ['Hesap Kodu', 'Hesap Adı', 'Tür', 'Birim', 'Tutar']);
    assert.deepEqual(pl.rows, [['6010', 'İşçilik Geliri', 'Gelir', 'GOLD_HAS', '0,20 gr']]);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
