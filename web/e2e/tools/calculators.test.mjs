// The tools page in Chromium: one pass through each calculator with the figures of the trade,
// keys F2 and F5 in the melt tab, figures that are no figures leaving no result, and the value
// calculator's price filled and switched from a local stand-in for the exchange's price stream.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { free_port } from '../lib/backend.mjs';
import { exchange } from '../lib/exchange.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const pricePort = await free_port();
const h = screen_tests({ env: { VITE_PRICE_STREAM_URL: `ws://127.0.0.1:${pricePort}/stream` } });

const open = () => h.open('CRAFTSMAN', { route: '/tools' });
const text = (page, slot) => page.locator(`[data-slot="${slot}"]`).innerText();

async function fill_rows(page, rows) {
  const inputs = page.locator('[data-slot="gold-row"] input');
  for (const [i, [weight, fineness]] of rows.entries()) {
    await inputs.nth(i * 2).fill(weight);
    await inputs.nth(i * 2 + 1).fill(fineness);
  }
}

describe('tools', { skip: h.skip, timeout }, () => {
  it('melts two pieces into the 14 karat band; F2 adds a row and F5 starts over', async () => {
    const { page, context, errors, missing } = await open();
    page.setDefaultTimeout(8000);
    await fill_rows(page, [['10', '585'], ['5', '916']]);
    await page.locator('[data-slot="melt-band"]', { hasText: '585 (14 Ayar)' }).waitFor();
    assert.match(await text(page, 'melt-total'), /15,00/);
    assert.match(await text(page, 'melt-fine'), /10,43/);
    assert.match(await text(page, 'melt-fineness'), /695,33/);
    assert.match(await text(page, 'melt-line'), /2 geçerli satır · Toplam: 15\.00 gram/);
    await page.keyboard.press('F2');
    assert.equal(await page.locator('[data-slot="gold-row"]').count(), 3);
    // Twenty digits are no weight: the row counts for nothing, and nothing shows NaN.
    await page.locator('[data-slot="gold-row"] input').nth(4).fill('12345678901234567890');
    await page.locator('[data-slot="gold-row"] input').nth(5).fill('1001');
    assert.match(await text(page, 'melt-total'), /15,00/);
    await page.keyboard.press('F5');
    assert.equal(await page.locator('[data-slot="gold-row"]').count(), 2);
    await page.locator('[data-slot="melt-band"]', { hasText: 'Otomatik hesaplanır' }).waitFor();
    assert.doesNotMatch(await page.locator('[data-screen="tools"]').innerText(), /NaN|Infinity/);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('mixes alloy down to 750 and finds 750 gold too weak to raise 585 to 750', async () => {
    const { page, context, errors, missing } = await open();
    page.setDefaultTimeout(8000);
    await page.getByRole('tab', { name: 'Alaşım Karıştırıcı' }).click();
    await fill_rows(page, [['10', '916']]);
    await page.getByRole('button', { name: '18 Ayar (750)' }).click();
    await page.locator('[data-slot="alloy-amount"]', { hasText: '2,21' }).waitFor();
    await page.locator('[data-slot="gold-row"] input').nth(1).fill('585');
    await page.locator('[data-slot="alloy-amount"]', { hasText: '6,73' }).waitFor();
    await page.getByRole('button', { name: '750', exact: true }).click();
    await page.getByText('Bu altınla hedefe ulaşılamaz.').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('values a piece at the live price, refills the price on a currency switch, and converts 14 karat', async () => {
    const server = await exchange(pricePort);
    try {
      const { page, context, errors, missing } = await open();
      page.setDefaultTimeout(8000);
      await page.getByRole('tab', { name: 'Değer Hesaplama' }).click();
      await page.waitForFunction(() => document.querySelector('[data-slot="price-ticker"] [data-connected="true"]'));
      // 100 USD a gram of fine gold, 35 TRY a dollar, 1.25 dollars a euro.
      server.tick('usdttry@ticker', 35);
      server.tick('usdtusd@ticker', 1);
      server.tick('eurusdt@ticker', 1.25);
      server.tick('paxgusdt@ticker', 3110.35);
      const price = page.getByRole('textbox', { name: /Gram 24K \(995\) Fiyatı/ });
      await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === '3500.00'));
      await page.getByRole('textbox', { name: 'Ağırlık (gram)' }).fill('5,75');
      await page.getByRole('button', { name: 'Alım (%3)' }).click();
      await page.locator('[data-slot="value-total"]', { hasText: '₺12.126,32' }).waitFor();
      assert.match(await text(page, 'value-pure'), /Saf değer: ₺11\.773,12 · %3 spread dahil/);
      assert.match(await text(page, 'value-per-gram'), /Gram başı: ₺2\.108,92/);
      assert.equal(await text(page, 'value-fine'), '3.36 g');
      // The buying chip shared with the wizard writes its price with two decimals, and it counts.
      const buying = page.locator('[data-slot="rate-chip"][data-side="buying"]');
      await buying.click();
      assert.equal(await price.inputValue(), (await buying.textContent()).replace(/^\S+ /, '').replace(/\./g, '').replace(',', '.'));
      await page.locator('[data-slot="value-total"]').waitFor();
      await page.getByRole('radio', { name: '$' }).click();
      assert.equal(await price.inputValue(), '100.00');
      await page.getByRole('radio', { name: '€' }).click();
      assert.equal(await price.inputValue(), '80.00');

      await page.getByRole('tab', { name: 'Ayar Dönüştürücü' }).click();
      await page.getByRole('radio', { name: /Ayar/ }).click();
      await page.getByRole('textbox', { name: 'Ayar' }).fill('14');
      assert.match(await text(page, 'converter-fineness'), /583,33/);
      assert.match(await text(page, 'converter-percent'), /58,33/);
      assert.match(await text(page, 'converter-nearest'), /En Yakın Standart: 14 Ayar \(585\)/);
      assert.equal(await text(page, 'converter-difference'), 'Fark: 1.7 milyem');
      await page.getByRole('textbox', { name: 'Ayar' }).fill('25');
      assert.match(await text(page, 'converter-karat'), /—/);
      assert.doesNotMatch(await page.locator('[data-screen="tools"]').innerText(), /NaN|Infinity/);
      assert.equal(await page.getByRole('tab', { name: 'Canlı Terazi' }).count(), 1);
      assert.deepEqual([errors, missing], [[], []]);
      await context.close();
    } finally {
      await server.close();
    }
  });
});
