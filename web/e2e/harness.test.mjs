// The harness the screens' page tests start from (lib/screen.mjs): every role signed in on a route
// in a language, and one "now" for the browser and the service, in the company's time zone.
// Run from web/: npm run test:page -- e2e/harness.test.mjs
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { screen_tests, timeout } from './lib/screen.mjs';

const h = screen_tests();
const HOUR = 3600_000;

describe('screen harness', { skip: h.skip, timeout }, () => {
  it('each role is signed in on its route, in its language, without a missing text', async () => {
    const cases = [
      ['OWNER', '/accounts', 'en', 'accounts', 'Current Accounts'],
      ['VIEWER', '/reports', 'tr', 'reports', 'Raporlar'],
      ['CRAFTSMAN', '/workshops', 'az', 'workshops', 'Emalatxanalar'],
    ];
    for (const [role, route, language, screen, title] of cases) {
      const { page, context, errors, missing } = await h.open(role, { route, language });
      await page.locator(`[data-screen="${screen}"]`).waitFor({ state: 'attached' });
      assert.equal(await page.locator('[data-slot="app-header"] h1').textContent(), title, role);
      assert.equal(await page.evaluate(() => document.documentElement.lang), language, role);
      assert.deepEqual([errors, missing], [[], []], role);
      await context.close();
    }
  });

  it('the page and the service take the moment the test sets for now', async () => {
    // Monday 4 January 2027 in Istanbul (ISO week 1) while it is still Sunday, week 53, in UTC.
    const { page, context } = await h.open('OWNER', { now: '2027-01-04T01:30:00+03:00' });
    const local = await page.evaluate(() => {
      const d = new Date();
      return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getDay(), d.getHours()];
    });
    assert.deepEqual(local, [2027, 1, 4, 1, 1]);
    await context.close();

    // The service's clock: a session's token is refused once the service's "now" passes its
    // lifetime, and accepted again when "now" comes back.
    const session = h.company.sessions.OWNER;
    const status = () =>
      fetch(`${h.backend.apiUrl}/auth/session`, { headers: { Authorization: `Bearer ${session.token}` } }).then((r) => r.status);
    for (const [now, expected] of [[Date.now() + 48 * HOUR, 401], [Date.now() - 48 * HOUR, 200], [null, 200]]) {
      h.setNow(now);
      assert.equal(await status(), expected, `now ${now === null ? 'real' : new Date(now).toISOString()}`);
    }
  });
});
