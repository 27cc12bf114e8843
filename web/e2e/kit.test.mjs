// The UI kit and the shared list and number components in Chromium: their keyboard paths, their
// data-slot marks and the toast rule, on a test page that mounts them (e2e/kit/harness.tsx).
// Run from web/: node --test e2e/kit.test.mjs (parameters: see lib/interface.mjs)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launch_chromium, open_context, timeout } from './lib/interface.mjs';
import { serve_kit } from './lib/kitHarness.mjs';

let served, browser;

before(async () => {
  served = await serve_kit();
  browser = await launch_chromium();
}, { timeout });

after(async () => {
  await browser?.close();
  await served?.close();
});

async function open_kit(only, options = {}) {
  const opened = await open_context(browser, { viewport: { width: 1280, height: 900 }, ...options });
  await opened.page.goto(`${served.origin}/${only ? `?only=${only}` : ''}`);
  await opened.page.locator('[data-fixture]').first().waitFor();
  return opened;
}

// Each test has its own time limit; the suite as a whole has none.
const test = (name, fn) => it(name, { timeout }, fn);
const kit = (page) => page.evaluate(() => window.__kit);
const slot = (page, name) => page.locator(`[data-slot="${name}"]`);
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return { slot: el?.getAttribute('data-slot'), action: el?.getAttribute('data-action'), text: el?.textContent, label: el?.getAttribute('aria-label') };
  });

describe('UI kit in the browser', () => {
  test('marks every part with its data-slot, and buttons with their variant and size', async () => {
    const { page, context, errors } = await open_kit();
    for (const name of [
      'button', 'segmented-control', 'segmented-indicator', 'segmented-item', 'pill-tabs', 'popover-trigger',
      'number-cell', 'input-group', 'input-group-addon', 'input-group-control', 'gram-figure', 'pager',
      'native-select-wrapper', 'native-select', 'native-select-icon', 'native-select-option', 'date-range-bar',
      'dropdown-menu-trigger', 'auth-field', 'input', 'alert', 'alert-description', 'spinner',
    ]) {
      assert.ok((await slot(page, name).count()) > 0, `no [data-slot="${name}"]`);
    }
    const button = page.locator('[data-fixture="confirm"] [data-slot="button"]');
    assert.deepEqual(
      await button.evaluate((el) => [el.dataset.variant, el.dataset.size, el.dataset.active]),
      ['default', 'default', 'false'],
    );
    assert.equal(await page.locator('[data-pager="full"] [data-action="next"]').getAttribute('data-size'), 'icon-sm');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('confirm dialog: Enter anywhere confirms before any other handler; busy ignores it; Escape cancels', async () => {
    const { page, context } = await open_kit('confirm');
    await page.getByRole('button', { name: 'Sil' }).click();
    const dialog = slot(page, 'dialog-content');
    await dialog.waitFor();
    for (const name of ['dialog-overlay', 'dialog-header', 'dialog-footer', 'dialog-title', 'dialog-description', 'kbd']) {
      assert.ok((await slot(page, name).count()) > 0, `no [data-slot="${name}"] in the dialog`);
    }
    assert.equal(await dialog.getAttribute('data-destructive'), 'true');
    assert.equal((await focused(page)).action, 'confirm', 'the confirm button has the focus');
    assert.equal(await dialog.locator('[data-action="confirm"]').textContent(), 'Sil↵');
    assert.equal(await dialog.locator('[data-action="cancel"]').textContent(), 'İptalEsc');

    // Even with the cancel button focused, Enter confirms; the page's own handler never sees it.
    await page.keyboard.press('Shift+Tab');
    assert.equal((await focused(page)).action, 'cancel');
    await page.keyboard.press('Enter');
    assert.equal((await kit(page)).confirms, 1);
    assert.equal((await kit(page)).outerEnters, 0);
    assert.equal(await dialog.count(), 1, 'the caller closes the dialog, not the kit');

    await page.evaluate(() => window.__kitBusy(true));
    const confirm = dialog.locator('[data-action="confirm"]');
    await confirm.filter({ hasText: 'İşleniyor...' }).waitFor();
    assert.ok(await confirm.isDisabled());
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    assert.equal((await kit(page)).confirms, 1, 'Enter while busy confirms nothing');
    assert.equal(await dialog.count(), 1, 'Escape while busy leaves it open');

    await page.evaluate(() => window.__kitBusy(false));
    await confirm.filter({ hasText: 'Sil' }).waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.keyboard.press('Enter');
    assert.deepEqual([(await kit(page)).confirms, (await kit(page)).outerEnters], [1, 1]);
    await context.close();
  });

  test('segmented control: arrows select at once in auto mode, only Enter or Space in manual; the indicator follows', async () => {
    const { page, context } = await open_kit('segments');
    const [auto, manual] = [slot(page, 'segmented-control').nth(0), slot(page, 'segmented-control').nth(1)];
    assert.equal(await auto.getAttribute('role'), 'radiogroup');
    assert.equal(await auto.getAttribute('aria-label'), 'Otomatik');

    await auto.getByRole('radio', { name: 'Altın' }).focus();
    await page.keyboard.press('ArrowRight');
    assert.equal((await kit(page)).segment.auto, 'cash');
    assert.equal(await auto.getByRole('radio', { name: 'Nakit' }).getAttribute('aria-checked'), 'true');
    await page.keyboard.press('End');
    assert.equal((await kit(page)).segment.auto, 'forex');
    await page.keyboard.press('ArrowRight');
    assert.equal((await kit(page)).segment.auto, 'gold', 'the arrows wrap around');

    await manual.getByRole('radio', { name: 'Altın' }).focus();
    await page.keyboard.press('ArrowRight');
    assert.equal((await focused(page)).text, 'Nakit');
    assert.equal((await kit(page)).segment.manual, 'gold', 'moving the focus chooses nothing');
    await page.keyboard.press('Enter');
    assert.equal((await kit(page)).segment.manual, 'cash');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Space');
    assert.equal((await kit(page)).segment.manual, 'forex');
    // By content, the indicator takes the chosen segment's place.
    await page.waitForFunction(() => {
      const group = document.querySelectorAll('[data-slot="segmented-control"]')[1];
      const chosen = group.querySelector('[aria-checked="true"]').getBoundingClientRect();
      const bar = group.querySelector('[data-slot="segmented-indicator"]').getBoundingClientRect();
      return Math.abs(chosen.left - bar.left) < 1 && Math.abs(chosen.width - bar.width) < 1;
    });

    // A pill-tab row whose active key names no tab marks the first; a badge of 0 is not shown.
    const pills = slot(page, 'pill-tab');
    assert.deepEqual(await pills.evaluateAll((els) => els.map((e) => e.dataset.active)), ['true', 'false', 'false']);
    assert.deepEqual(await pills.evaluateAll((els) => els.map((e) => e.querySelector('.bv-pill-tab-badge')?.textContent ?? null)), [null, '3', null]);
    await context.close();
  });

  test('searchable select: finds by Turkish search key, chooses by keyboard, and choosing the choice again clears it', async () => {
    const { page, context } = await open_kit('select');
    const trigger = page.getByRole('combobox');
    assert.equal(await trigger.textContent(), 'Seçiniz...');
    await trigger.click();
    const input = slot(page, 'command-input');
    assert.equal(await input.getAttribute('placeholder'), 'Ara...');
    await input.fill('isik');
    const items = slot(page, 'command-item');
    assert.deepEqual(await items.allTextContents(), ['Işık Atölye']);
    assert.equal(await page.locator('[cmdk-group-heading]').textContent(), 'Müşteri');
    await page.keyboard.press('Enter');
    assert.equal((await kit(page)).choice, '3');
    assert.equal(await trigger.textContent(), 'Işık Atölye');
    await slot(page, 'popover-content').waitFor({ state: 'detached' });

    await trigger.click();
    assert.equal(await input.inputValue(), '', 'the search starts empty again');
    await input.fill('yok');
    assert.equal(await slot(page, 'command-empty').textContent(), 'Sonuç bulunamadı.');
    await input.fill('');
    assert.equal(await items.count(), 3);
    assert.equal(await page.locator('[data-slot="command-item"][data-checked="true"]').textContent(), 'Işık Atölye');
    await items.filter({ hasText: 'Işık Atölye' }).click();
    assert.equal((await kit(page)).choice, null);
    assert.equal(await trigger.textContent(), 'Seçiniz...');
    await context.close();
  });

  test('number fields write Turkish notation as they are typed, refuse what they do not take, and settle on leaving', async () => {
    const { page, context } = await open_kit('numbers');
    const field = (name) => page.getByLabel(name, { exact: true });
    const grouped = field('grouped');
    assert.deepEqual(
      await grouped.evaluate((el) => [el.inputMode, el.dataset.navRow, el.dataset.navCol, getComputedStyle(el).textAlign]),
      ['numeric', '0', '1', 'right'],
    );
    await grouped.click();
    await page.keyboard.type('1234,5');
    assert.equal(await grouped.inputValue(), '1.234,5');
    await page.keyboard.type('-');
    assert.equal(await grouped.inputValue(), '1.234,5', 'a minus sign is refused');
    // The caret keeps its place among the digits when the groups move.
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.type('98');
    assert.equal(await grouped.inputValue(), '198.234,5');
    assert.equal((await kit(page)).numbers.cell, 198234.5);
    await page.keyboard.press('Tab');
    assert.equal(await grouped.inputValue(), '198.234,5');

    await field('plain').click();
    await page.keyboard.type('1234,5');
    assert.equal(await field('plain').inputValue(), '1234,5');

    await field('limited').click();
    await page.keyboard.type('1001,');
    assert.equal(await field('limited').inputValue(), '100', 'the limit test and the whole-number rule refuse the last keys');
    assert.equal((await kit(page)).numbers.limited, 100);

    const amount = field('amount');
    assert.equal(await amount.inputValue(), '12,500');
    assert.equal(await amount.getAttribute('inputmode'), 'decimal');
    assert.equal(await page.locator('[data-fixture="numbers"] [data-slot="input-group-addon"]').first().textContent(), '₺');
    await amount.fill('');
    await amount.pressSequentially('7,25');
    await page.keyboard.press('Tab');
    assert.equal(await amount.inputValue(), '7,250');
    assert.equal((await kit(page)).numbers.amount, 7.25);

    const signed = field('signed');
    await signed.click();
    await page.keyboard.type('-3,5');
    await page.keyboard.press('Tab');
    assert.equal(await signed.inputValue(), '-3,500');
    assert.equal((await kit(page)).numbers.signed, -3.5);
    assert.equal(await page.locator('[data-sign="GRAM"]').count(), 1);

    assert.equal(await page.locator('[data-figure="gram"]').textContent(), '12,50 gr');
    assert.equal(await page.locator('[data-figure="dash"]').textContent(), '—');
    await context.close();
  });

  test('pager: empty shows page 1 of 1 with every button disabled; the buttons stop at the ends', async () => {
    const { page, context } = await open_kit('pager');
    const empty = page.locator('[data-pager="empty"]');
    assert.match(await empty.textContent(), /^0 kayıt.*Sayfa 1 \/ 1$/);
    assert.deepEqual(await empty.getByRole('button').evaluateAll((els) => els.map((e) => e.disabled)), [true, true, true, true]);

    const full = page.locator('[data-pager="full"]');
    const text = async () => full.locator('.bv-pager-page').textContent();
    const disabled = () => full.getByRole('button').evaluateAll((els) => els.map((e) => e.disabled));
    assert.match(await full.textContent(), /^60 kayıtSatır sayısı:/);
    assert.equal(await text(), 'Sayfa 1 / 3');
    assert.deepEqual(await disabled(), [true, true, false, false]);
    await full.getByRole('button', { name: 'Sonraki sayfa' }).click();
    assert.equal(await text(), 'Sayfa 2 / 3');
    assert.deepEqual(await disabled(), [false, false, false, false]);
    await full.getByRole('button', { name: 'Son sayfa' }).click();
    assert.equal(await text(), 'Sayfa 3 / 3');
    assert.deepEqual(await disabled(), [false, false, true, true]);
    await full.locator('select').selectOption('50');
    assert.equal(await text(), 'Sayfa 2 / 2');
    await full.getByRole('button', { name: 'İlk sayfa' }).click();
    assert.equal((await kit(page)).page, 1);
    await context.close();
  });

  test('date-range bar: presets set their days, the bar shows the matching preset, all time hides the picker', async () => {
    // The clock stands on Thursday 17 December 2026, Istanbul time.
    const { page, context } = await open_kit('dates');
    const bar = slot(page, 'date-range-bar');
    const picker = bar.locator('[data-role="date-range-picker"]');
    const checked = () => bar.locator('[aria-checked="true"]').allTextContents();
    assert.equal(await bar.getByRole('radiogroup').getAttribute('aria-label'), 'Tarih aralığı');
    assert.equal(await picker.textContent(), 'Tarih seçin');
    assert.deepEqual(await checked(), []);

    await bar.getByRole('radio', { name: 'Bu Hafta' }).click();
    assert.equal(await picker.textContent(), '14 Ara 2026 – 20 Ara 2026');
    assert.deepEqual(await checked(), ['Bu Hafta']);
    // Manual activation: the arrow moves, Enter chooses.
    await page.keyboard.press('ArrowRight');
    assert.equal(await picker.textContent(), '14 Ara 2026 – 20 Ara 2026');
    await page.keyboard.press('Enter');
    assert.equal(await picker.textContent(), '7 Ara 2026 – 13 Ara 2026');
    assert.deepEqual(await checked(), ['Geçen Hafta']);

    await picker.click();
    const calendar = slot(page, 'calendar');
    await calendar.waitFor();
    assert.equal(await calendar.locator('.rdp-month').count(), 2);
    assert.equal(await calendar.locator('.rdp-caption_label').first().textContent(), 'Aralık 2026');
    assert.equal(await calendar.locator('.rdp-range_start').textContent(), '7');
    await page.keyboard.press('Escape');
    await calendar.waitFor({ state: 'detached' });

    await bar.getByRole('radio', { name: 'Tüm Zamanlar' }).click();
    assert.equal(await picker.count(), 0);
    assert.deepEqual(await checked(), ['Tüm Zamanlar']);
    await bar.getByRole('radio', { name: 'Bugün' }).click();
    assert.equal(await picker.textContent(), '17 Ara 2026 – 17 Ara 2026');
    assert.deepEqual(await checked(), ['Bugün']);
    await context.close();
  });

  test('dropdown menu opens from the keyboard 4 px from its trigger and gives the focus back', async () => {
    const { page, context } = await open_kit('menu');
    const trigger = slot(page, 'dropdown-menu-trigger');
    await trigger.focus();
    await page.keyboard.press('Enter');
    const content = slot(page, 'dropdown-menu-content');
    await content.waitFor();
    const [t, c] = [await trigger.boundingBox(), await content.boundingBox()];
    assert.ok(Math.abs(c.y - (t.y + t.height) - 4) < 1, `menu ${c.y - (t.y + t.height)} px away`);
    assert.equal(await slot(page, 'dropdown-menu-separator').count(), 1);
    const focus_on = (text) => page.waitForFunction((t) => document.activeElement?.textContent === t, text);
    await focus_on('Düzenle');
    await page.keyboard.press('ArrowDown');
    await focus_on('Sil');
    assert.equal(await page.locator('[data-slot="dropdown-menu-item"][data-variant="destructive"]').textContent(), 'Sil');
    await page.keyboard.press('Enter');
    await content.waitFor({ state: 'detached' });
    assert.deepEqual((await kit(page)).menu, ['delete']);
    assert.equal((await focused(page)).slot, 'dropdown-menu-trigger');
    await context.close();
  });

  test('a failed request in a form dialog: exactly one toast, and the dialog stays open with its input', async () => {
    const { page, context } = await open_kit('form');
    await page.getByRole('button', { name: 'Yeni' }).click();
    const dialog = slot(page, 'dialog-content');
    assert.equal(await dialog.getAttribute('data-layout'), 'panel');
    assert.equal(await slot(page, 'dialog-body').count(), 1);
    await page.getByLabel('name').fill('Altın Vitrin');
    await page.keyboard.press('Enter');
    const toast = page.locator('[data-sonner-toast]');
    await toast.waitFor();
    assert.equal((await kit(page)).submits, 1);
    assert.equal(await toast.count(), 1);
    assert.equal(await toast.getAttribute('data-type'), 'error');
    assert.match(await toast.textContent(), /Ad kullanılıyor, Kod kullanılıyor/);
    assert.equal(await dialog.count(), 1);
    assert.equal(await page.getByLabel('name').inputValue(), 'Altın Vitrin');
    // The toast area: bottom right.
    const toaster = page.locator('[data-sonner-toaster]');
    assert.deepEqual(await toaster.evaluate((el) => [el.dataset.yPosition, el.dataset.xPosition]), ['bottom', 'right']);

    await dialog.getByRole('button', { name: 'Kapat' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Beş' }).click();
    await page.waitForFunction(() => document.querySelectorAll('[data-sonner-toast]').length >= 4);
    assert.equal(await page.locator('[data-sonner-toast][data-visible="true"]').count(), 3, 'at most three toasts on view');
    await context.close();
  });

  test('sign-in fields: the error marks and names the control; the password shows and hides; busy submit', async () => {
    const { page, context } = await open_kit('auth');
    const input = page.locator('[data-fixture="auth"] input');
    assert.equal(await input.getAttribute('aria-invalid'), 'true');
    const message = page.locator(`#${await input.getAttribute('aria-describedby')}`);
    assert.equal(await message.textContent(), 'Şifre yanlış');
    assert.equal(await message.getAttribute('role'), 'alert');
    assert.equal(await page.getByLabel('Şifre', { exact: true }).getAttribute('type'), 'password');

    await page.getByRole('button', { name: 'Şifreyi göster' }).click();
    assert.equal(await input.getAttribute('type'), 'text');
    await page.getByRole('button', { name: 'Şifreyi gizle' }).click();
    assert.equal(await input.getAttribute('type'), 'password');

    assert.deepEqual(await slot(page, 'alert').allTextContents(), ['Giriş başarısız'], 'an empty error shows nothing');
    const submit = page.locator('[data-fixture="auth"] [type="submit"]');
    assert.ok(await submit.isDisabled());
    assert.equal(await submit.getByRole('status').getAttribute('aria-label'), 'Loading');
    await context.close();
  });

  test('side navigation: Ctrl+B or Cmd+B, the trigger and the rail toggle it; on a small screen it is a sheet', async () => {
    const { page, context } = await open_kit('sidebar');
    const sidebar = page.locator('[data-slot="sidebar"][data-state]');
    const state = () => sidebar.getAttribute('data-state');
    for (const name of ['sidebar-wrapper', 'sidebar-gap', 'sidebar-container', 'sidebar-inner', 'sidebar-content', 'sidebar-menu', 'sidebar-menu-item', 'sidebar-menu-button', 'sidebar-rail', 'sidebar-inset', 'sidebar-trigger']) {
      assert.equal(await slot(page, name).count(), 1, `[data-slot="${name}"]`);
    }
    assert.equal(await state(), 'expanded');
    assert.equal(await slot(page, 'sidebar-container').evaluate((el) => el.getBoundingClientRect().width), 256);
    await page.keyboard.press('Control+b');
    assert.equal(await state(), 'collapsed');
    assert.equal(await sidebar.getAttribute('data-collapsible'), 'icon');
    await page.waitForFunction(() => document.querySelector('[data-slot="sidebar-container"]').getBoundingClientRect().width === 48);

    // Collapsed to icons, an entry shows its label as a tooltip at once.
    await slot(page, 'sidebar-menu-button').hover();
    assert.equal(await slot(page, 'tooltip-content').textContent(), 'Ana Sayfa');
    await page.mouse.move(900, 600, { steps: 4 });
    await slot(page, 'tooltip-content').waitFor({ state: 'detached' });

    await slot(page, 'sidebar-trigger').click();
    assert.equal(await state(), 'expanded');
    await slot(page, 'sidebar-rail').click();
    assert.equal(await state(), 'collapsed');
    await page.keyboard.press('Meta+b');
    assert.equal(await state(), 'expanded');

    await page.setViewportSize({ width: 600, height: 800 });
    // On a small screen the navigation leaves the page and waits, closed, as a sheet.
    await slot(page, 'sidebar-container').waitFor({ state: 'detached' });
    assert.equal(await page.locator('[data-slot="sidebar"]').count(), 0);
    await page.keyboard.press('Control+b');
    const sheet = page.locator('[data-slot="sidebar"][data-mobile="true"]');
    await sheet.waitFor();
    assert.equal(await slot(page, 'sheet-content').evaluate((el) => el.getBoundingClientRect().width), 288);
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await context.close();
  });
});
