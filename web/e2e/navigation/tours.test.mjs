// The dashboard's guided tour in Chromium against the real brenvika-api: it needs its first
// target, shows once, and stays seen after being skipped and after a reload.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();

const seen_tours = (page) => page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:onboarding') ?? '{"seenTours":"[]"}').seenTours));

/** Stands in for the dashboard's first target until the dashboard has its own. */
const add_hero = (page) =>
  page.evaluate(() => {
    const hero = document.createElement('div');
    hero.dataset.tour = 'dashboard.hero';
    hero.textContent = 'hero';
    document.body.append(hero);
  });

describe('dashboard tour', { skip: h.skip, timeout }, () => {
  it('does not start without its first target, and is not marked seen then', async () => {
    const { page, context, errors } = await h.open('OWNER', { route: '/', tours: [] });
    await page.locator('[data-slot="user-panel"]').waitFor();
    await page.waitForTimeout(300);
    assert.equal(await page.locator('.bv-tour').count(), 0);
    assert.deepEqual(await seen_tours(page), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('shows once, stays seen after "Turu atla" and a reload', async () => {
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/tools', tours: ['tools'] });
    await page.locator('[data-slot="user-panel"]').waitFor();
    await add_hero(page);
    await page.getByRole('link', { name: 'Ana Sayfa' }).first().click();
    const bubble = page.locator('.bv-tour');
    await bubble.waitFor();
    assert.match(await bubble.innerText(), /Net Altın Pozisyonu/);
    assert.match(await bubble.innerText(), /1 \/ 9/);
    await bubble.getByRole('button', { name: 'İleri' }).click();
    await bubble.getByText('2 / 9').waitFor();
    await bubble.getByRole('button', { name: 'Turu atla' }).click();
    await bubble.waitFor({ state: 'detached' });
    await page.waitForFunction(() => localStorage.getItem('persist:onboarding')?.includes('dashboard'));
    assert.deepEqual(await seen_tours(page), ['tools', 'dashboard']);
    await page.reload();
    await page.locator('[data-slot="user-panel"]').waitFor();
    await add_hero(page);
    await page.getByRole('link', { name: 'Araçlar' }).click();
    await page.getByRole('link', { name: 'Ana Sayfa' }).first().click();
    await page.waitForTimeout(300);
    assert.equal(await bubble.count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
