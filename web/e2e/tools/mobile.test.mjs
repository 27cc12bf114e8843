// The phone build's tools page has the four calculators and no scale tab.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests({ edition: 'mobile' });

describe('tools in the phone build', { skip: h.skip, timeout }, () => {
  it('shows no scale tab', async () => {
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/tools' });
    page.setDefaultTimeout(8000);
    await page.getByRole('tab', { name: 'Ayar Dönüştürücü' }).waitFor();
    assert.equal(await page.getByRole('tab').count(), 4);
    assert.equal(await page.locator('[data-tour="tools.tabScale"]').count(), 0);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
