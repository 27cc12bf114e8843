// The notification stream in Chromium against the real brenvika-api: a new notification toasts
// once, another session's change refetches the lists it names, a long outage refetches
// everything, and a second service process on the same database delivers the first one's events.
// A toast's action opens what the notification points to, or says why it cannot. When the service
// loses its database listener, the page reads its lists again once it listens again.
import assert from 'node:assert/strict';
import net from 'node:net';
import { describe, it } from 'node:test';
import { sign_in } from '../lib/backend.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();

const notify = (title, type = 'ACCOUNT_DEBT_OVERDUE', payload = { navigate_to: '/accounts' }) =>
  h.backend.sql(`INSERT INTO notifications (company_id, type, title, body, payload)
    VALUES ('${h.company.id}', '${type}', '${title}', 'Vadesi geçti', '${JSON.stringify(payload)}') RETURNING id`);

/** Resolves with the next GET of the notification list the page sends. */
const next_list_request = (page) => page.waitForRequest((r) => r.method() === 'GET' && /\/notifications(\?|$)/.test(r.url()));

async function mark_all_read(apiUrl, session) {
  const r = await fetch(`${apiUrl}/notifications/read-all`, { method: 'POST', headers: { Authorization: `Bearer ${session.token}` } });
  assert.equal(r.status, 204);
}

// Notes in the page when the stream answered and when the toast list was first read.
function watch_fetch() {
  const seen = (window.__seen = { stream: 0, seed: 0 });
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === 'string' ? input : input.url;
    const response = await original(input, init);
    if (url.endsWith('/notifications/stream') && response.ok) seen.stream += 1;
    if (url.includes('/notifications?unread_only=true')) seen.seed += 1;
    return response;
  };
}

/** A page whose stream is open and whose toast list has been read once (the seed). */
async function opened(options = {}) {
  const o = await h.open('OWNER', { route: '/', init: [[watch_fetch]], ...options });
  await o.page.waitForFunction(() => window.__seen.stream > 0 && window.__seen.seed > 0);
  return o;
}

/** A TCP relay in front of the service that can drop every connection and refuse new ones. */
async function relay(target) {
  const { hostname, port } = new URL(target);
  const sockets = new Set();
  let refusing = false;
  const server = net.createServer((client) => {
    if (refusing) return client.destroy();
    const upstream = net.connect(Number(port), hostname);
    for (const s of [client, upstream]) {
      sockets.add(s);
      s.on('close', () => sockets.delete(s));
      s.on('error', () => {});
    }
    client.pipe(upstream).pipe(client);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/api/v1`,
    cut() {
      refusing = true;
      for (const s of sockets) s.destroy();
    },
    heal() {
      refusing = false;
    },
    close: () => new Promise((r) => server.close(r)),
  };
}

describe('notification toasts and refetches', { skip: h.skip, timeout }, () => {
  it('a notification created in the service toasts once', async () => {
    await notify('Eski borç');
    const { page, context, errors, missing } = await opened();
    // The first list only seeds.
    assert.equal(await page.getByText('Eski borç').count(), 0);
    await notify('Ahmet Bey borç');
    const toast = page.locator('[data-sonner-toast]').filter({ hasText: 'Ahmet Bey borç' });
    await toast.waitFor();
    assert.equal(await toast.getByRole('button', { name: 'Detaya Git' }).count(), 1);
    // Another list answer (a second notification) does not show the first again.
    await notify('Kemal Bey borç');
    await page.locator('[data-sonner-toast]').filter({ hasText: 'Kemal Bey borç' }).waitFor();
    assert.equal(await page.locator('[data-sonner-toast]').filter({ hasText: 'Ahmet Bey borç' }).count(), 1);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it("another session's change refetches the lists its event names, without a reload", async () => {
    const { page, context } = await opened();
    const other = await sign_in(h.backend, h.company.users.OWNER.username);
    const refetch = next_list_request(page);
    await mark_all_read(h.backend.apiUrl, other);
    await refetch;
    await context.close();
  });

});

describe('notification stream outages', { skip: h.skip, timeout }, () => {
  it('a stream cut for 12 s refetches everything when it returns', async () => {
    const cable = await relay(h.backend.apiUrl);
    const { page, context } = await opened({
      stored: { vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: cable.url }) },
    });
    cable.cut();
    // The attempt due 2 s after the cut is refused; the one after it waits 4 to 4.5 s.
    await context.clock.fastForward(12_000);
    await new Promise((r) => setTimeout(r, 300));
    cable.heal();
    const refetch = next_list_request(page);
    await context.clock.fastForward(5_000);
    await refetch;
    await context.close();
    await cable.close();
  });
});

describe('notification stream when the service loses its database listener', { skip: h.skip, timeout }, () => {
  it('the page reads its lists again once the service listens again', async () => {
    const { page, context } = await opened();
    const refetch = next_list_request(page);
    const dropped = await h.backend.sql(`SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = 'brenvika-events'`);
    assert.ok(Number(dropped) >= 1);
    await refetch;
    await context.close();
  });
});

describe('notification stream across service processes', { skip: h.skip, timeout }, () => {
  it('a change through one service process reaches a page streaming from another', async () => {
    const second = await h.backend.startAnotherApi();
    const { page, context } = await opened({
      stored: { vost_connection: JSON.stringify({ mode: 'lan_client', serverUrl: second }) },
    });
    assert.ok(page.url().startsWith(h.origin));
    const other = await sign_in(h.backend, h.company.users.OWNER.username);
    const refetch = next_list_request(page);
    await mark_all_read(h.backend.apiUrl, other);
    assert.ok((await refetch).url().startsWith(second));
    await context.close();
  });
});

describe('opening a notification from its toast', { skip: h.skip, timeout }, () => {
  /** The interface's route (it routes by the address's hash). */
  const route = (page) => new URL(page.url()).hash.slice(1);

  /** Creates the notification once the page's toast list is seeded, and presses its toast's action. */
  async function press_toast(page, title, type, payload, action = 'Detaya Git') {
    await notify(title, type, payload);
    await page.locator('[data-sonner-toast]').filter({ hasText: title }).getByRole('button', { name: action }).click();
  }

  it('a partner transaction with no account linked to the partner says so', async () => {
    const { page, context, errors, missing } = await opened();
    const search = page.waitForRequest((r) => /\/accounts\?/.test(r.url()));
    const partner = '5b0c3d52-7a19-4c6e-9f0e-2b8d4e6a1c77';
    await press_toast(page, 'Ortak işlem', 'CROSS_COMPANY_TRANSACTION', { navigate_to: '/accounts', source_company_id: partner, source_transaction_type: 'GOLD_GIVEN' });
    const asked = new URL((await search).url());
    assert.deepEqual([asked.searchParams.get('sort_by'), asked.searchParams.get('limit')], ['name', '500']);
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Cari hesap bağlı değil').waitFor();
    await dialog.getByText('Hesap Düzenle → Bağlı İşletme alanından').waitFor();
    await page.locator('[data-sonner-toast][data-type="warning"]').filter({ hasText: 'Cari hesap bağlı değil' }).waitFor();
    await dialog.getByRole('button', { name: 'Anladım' }).click();
    await dialog.waitFor({ state: 'detached' });
    // Nothing was opened.
    assert.equal(route(page), '/');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a processed partner transaction asks first, then opens the account it names', async () => {
    const account = (await h.backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${h.company.id}', 'Yıldız Kuyum', 'PARTNER') RETURNING id`)).trim();
    const { page, context, errors, missing } = await opened();
    const payload = { navigate_to: '/accounts', target_account_id: account, source_transaction_type: 'GOLD_GIVEN' };
    await h.backend.sql(`INSERT INTO notifications (company_id, type, title, body, payload, processed_at, processed_ref)
      VALUES ('${h.company.id}', 'CROSS_COMPANY_TRANSACTION', 'İşlenmiş ortak işlem', 'x', '${JSON.stringify(payload)}', now(), 'FIS-12')`);
    await page.locator('[data-sonner-toast]').filter({ hasText: 'İşlenmiş ortak işlem' }).getByRole('button', { name: 'Detaya Git' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Bildirim zaten işlendi').waitFor();
    await dialog.getByText('Bu bildirim FIS-12 ile işlendi. Formu yeniden doldurmak mükerrer kayıt oluşturabilir.', { exact: false }).waitFor();
    assert.equal(route(page), '/');
    await dialog.getByRole('button', { name: 'Devam Et' }).click();
    await page.waitForFunction((id) => window.location.hash === `#/accounts/${id}`, account);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('a branch transaction switches to the branch, and one from a branch that is gone says so', async () => {
    const branch = (await h.backend.sql(`INSERT INTO companies (parent_company_id, name) VALUES ('${h.company.id}', 'Kadıköy Şubesi') RETURNING id`)).trim();
    const gone = (await h.backend.sql(`INSERT INTO companies (parent_company_id, name, is_archived) VALUES ('${h.company.id}', 'Eski Şube', true) RETURNING id`)).trim();
    const { page, context, errors, missing } = await opened({ language: 'en' });

    await press_toast(page, 'Branch sale', 'SUB_COMPANY_TRANSACTION', { navigate_to: '/accounts', sub_company_id: gone }, 'Go to Details');
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Sub-company not available').waitFor();
    await page.locator('[data-sonner-toast][data-type="warning"]').filter({ hasText: 'Sub-company not available' }).waitFor();
    await dialog.getByRole('button', { name: 'Got it' }).click();
    assert.equal(route(page), '/');

    await press_toast(page, 'Branch purchase', 'SUB_COMPANY_TRANSACTION', { navigate_to: '/', sub_company_id: branch }, 'Go to Details');
    await page.locator('[data-slot="read-only-scope-banner"]').filter({ hasText: 'Kadıköy Şubesi' }).waitFor();
    assert.equal(route(page), '/accounts');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
