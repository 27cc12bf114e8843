// The balances a receipt walks from an account's list page, against the real brenvika-api and
// PostgreSQL: for every row of every page they must meet the service's own running balance.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { API_EXE, backend_available, seed_company, start_backend, type Backend } from '../../../../e2e/lib/backend.mjs';
import type { BalanceAfter, TransactionRecord } from '../../../domain/transaction';
import { balances_of, list_receipt_balances } from './balances';

const skip = backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`;
let backend: Backend;

beforeAll(async () => {
  if (!skip) backend = await start_backend();
}, 60_000);
afterAll(async () => {
  await backend?.stop();
});

interface Page {
  data: TransactionRecord[];
  meta: { balance_before_page?: BalanceAfter };
}

describe.skipIf(skip)('balances walked from a list page of one account', () => {
  it('meet each transaction’s running balance on every page', async () => {
    const company = await seed_company(backend);
    const token = company.sessions['OWNER']!.token;
    const call = async <T>(method: string, path: string, body?: unknown): Promise<T> => {
      const r = await fetch(`${backend.apiUrl}${path}`, {
        method,
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await r.text();
      expect(r.ok, text).toBe(true);
      return JSON.parse(text) as T;
    };
    // The service has no operation that makes an account yet.
    const account = await backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', 'Cari', 'CUSTOMER') RETURNING id`);
    const gold = (direction: string, weight: number, fineness: number, extra = {}) => ({ line_type: 'GOLD', direction, weight_grams: weight, millesimal_fineness: fineness, ...extra });
    const bodies = [
      { type: 'GOLD_RECEIVED', lines: [gold('IN', 10, 916)] },
      { type: 'CASH_RECEIVED', lines: [{ line_type: 'CASH', direction: 'IN', amount_tl: 1500 }] },
      { type: 'GOLD_GIVEN', lines: [gold('OUT', 2, 1000, { labor_has: 0.25, labor_type: 'mm', labor_rate: 10 })] },
      { type: 'FOREX_RECEIVED', lines: [{ line_type: 'FOREX', direction: 'IN', forex_currency: 'USD', amount_forex: 40 }] },
      { type: 'CASH_GIVEN', lines: [{ line_type: 'CASH', direction: 'OUT', amount_tl: 200 }] },
    ];
    for (const [i, body] of bodies.entries()) {
      await backend.setNow(`2026-12-1${i}T09:00:00Z`);
      await call('POST', '/transactions', { ...body, account_id: account });
    }
    const walked: Array<{ id: string; child: boolean; prev: Record<string, number>; next: Record<string, number> }> = [];
    for (const offset of [0, 2, 4]) {
      const page = await call<Page>('GET', `/transactions?account_id=${account}&include_children=true&limit=2&offset=${offset}`);
      expect(page.meta.balance_before_page).toBeDefined();
      page.data.forEach((tx, i) => {
        const b = list_receipt_balances(page.data, i, page.meta.balance_before_page, [], 'TRY');
        const as_map = (list: typeof b.prev_balance) => Object.fromEntries(list.map((u) => [u.unit, Math.round(u.balance * 1000) / 1000]));
        walked.push({ id: tx.id, child: !!tx.parent_id, prev: as_map(b.prev_balance), next: as_map(b.next_balance) });
        // After the transaction: the service's own running balance.
        const own = Object.fromEntries([...balances_of(tx.balance_after, 'TRY')].map(([u, v]) => [u, Math.round(v * 1000) / 1000]));
        for (const [unit, value] of Object.entries(as_map(b.next_balance))) expect([tx.type, unit, value]).toEqual([tx.type, unit, own[unit] ?? 0]);
      });
    }
    // Newest first: each transaction's balance before it is the next older one's after it (a unit
    // a receipt leaves out is 0 there). A labour child's row shows its family's balance after it.
    const at = (b: Record<string, number>, unit: string) => b[unit] ?? 0;
    const families = walked.filter((w) => !w.child);
    for (let i = 0; i + 1 < families.length; i += 1) {
      for (const unit of ['GOLD_HAS', 'TRY', 'USD']) expect([i, unit, at(families[i]!.prev, unit)]).toEqual([i, unit, at(families[i + 1]!.next, unit)]);
    }
    expect(walked.at(-1)!.prev).toEqual({ GOLD_HAS: 0, TRY: 0 });
    expect(walked.some((w) => w.child)).toBe(true);
  }, 60_000);
});
