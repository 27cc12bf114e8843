// Single rows of every layout, built into a bulk request, saved through the real brenvika-api
// and PostgreSQL, read back into rows and built again: the same request up to the line ids.
import fc from 'fast-check';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { API_EXE, backend_available, seed_company, start_backend, type Backend } from '../../../../e2e/lib/backend.mjs';
import type { BulkTransaction } from '../../../domain/records';
import type { TransactionRecord } from '../../../domain/transaction';
import { buildBulkTransactions } from './bulkRequest';
import { isRowValid, newEntryRow, type EntryRow } from './entryRow';
import { rowsFromTransaction } from './rowsFrom';

const skip = backend_available() ? false : `no built brenvika-api at ${API_EXE} (or not root)`;
let backend: Backend;
let token = '';
const accounts: Record<string, string> = {};

beforeAll(async () => {
  if (skip) return;
  backend = await start_backend();
  const company = await seed_company(backend);
  token = company.sessions.OWNER.token;
  for (const type of ['CUSTOMER', 'WORKSHOP', 'BRANCH', 'EXPENSE']) {
    const id = await backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', '${type}', '${type}') RETURNING id`);
    accounts[type] = id.trim();
  }
}, 60_000);
afterAll(async () => {
  await backend?.stop();
});

const options = { week: { week: 1, year: 2026 } };

async function save(transactions: BulkTransaction[]): Promise<TransactionRecord[]> {
  const response = await fetch(`${backend.apiUrl}/transactions/bulk`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ transactions }),
  });
  const body = (await response.json()) as { data?: TransactionRecord[] };
  if (response.status !== 201) throw new Error(`${response.status} ${JSON.stringify(body)} for ${JSON.stringify(transactions)}`);
  return body.data!;
}

/** The request with each line id replaced by its place, and accruals pointing at that place. */
function withoutIds(transactions: BulkTransaction[]): unknown {
  return transactions.map((t) => {
    const place = new Map(t.lines.map((l, i) => [l.id, i]));
    return {
      ...t,
      lines: t.lines.map(({ id, ...l }) => ({ ...l, id: id === undefined ? undefined : place.get(id) })),
      children: t.children?.map((c) => ({ ...c, parent_tx_line_id: place.get(c.parent_tx_line_id) })),
    };
  });
}

// Figures as a grid row holds them: two decimals at most.
const amount = (max: number) => fc.integer({ min: 1, max: max * 100 }).map((n) => String(n / 100));
const whole = (max: number) => fc.integer({ min: 1, max }).map(String);
const word = fc.constantFrom('Bilezik', 'Kolye Ucu', 'Künye', 'Çeyrek Altın', 'Özel İş');
const text = fc.constantFrom('', 'peşin', 'Ali Usta için');
const fineness = fc.constantFrom('585', '750', '916', '916.5', '995', '1000');
const currency = fc.constantFrom('USD', 'EUR', 'GBP');

interface Case {
  account: string;
  row: EntryRow;
}

const rowOf = (type: string, fields: Partial<EntryRow>): EntryRow => ({ ...newEntryRow('', type), ...fields });

// Gold layouts, with labour per mille or per piece where the type takes it.
const goldCase = (type: string, account: string, labour: boolean): fc.Arbitrary<Case> =>
  fc
    .record({
      productName: type.startsWith('WORKSHOP_FIRE') ? fc.oneof(word, fc.constant('')) : word,
      weightGrams: amount(500),
      millesimal: fineness,
      description: text,
      labour: labour ? fc.oneof(fc.constant(null), fc.record({ cm: fc.boolean(), rate: whole(99), pieces: whole(20) })) : fc.constant(null),
    })
    .map(({ labour: l, ...f }) => ({
      account,
      row: rowOf(type, {
        ...f,
        ...(l ? { laborMode: l.cm ? 'cm' : 'millesimal', laborValue: l.rate, quantity: l.cm ? l.pieces : '' } : {}),
      }),
    }));

// The grid derives one side of a conversion from the other and the rate; so do the cases (an
// implied rate that rounds to 0.00 would not come back).
const conversionCase = (type: string): fc.Arbitrary<Case> => {
  const gold = type.includes('GOLD');
  const goldRate = type === 'CASH_TO_GOLD' || type === 'GOLD_TO_CASH';
  return fc
    .record({ first: amount(gold ? 100 : 10000), rate: fc.integer({ min: 100, max: goldRate ? 500000 : 6000 }), currency, description: text, skipCounterLine: fc.boolean() })
    .map(({ first, rate: cents, currency: c, description, skipCounterLine }) => {
      const rate = String(cents / 100);
      const second = (Math.round(Number(first) * cents) / 100).toFixed(2);
      const sides = gold
        ? { weightGrams: first, ...(goldRate ? { amountTl: second } : { amountForex: second }) }
        : { amountForex: first, amountTl: second };
      return { account: 'CUSTOMER', row: rowOf(type, { ...sides, [goldRate ? 'goldRate' : 'forexRate']: rate, currency: c, description, skipCounterLine }) };
    });
};

const CASES: fc.Arbitrary<Case> = fc.oneof(
  goldCase('GOLD_GIVEN', 'CUSTOMER', true),
  goldCase('GOLD_RECEIVED', 'CUSTOMER', true),
  goldCase('WORKSHOP_FIRE_LOSS', 'WORKSHOP', true),
  goldCase('INTERCOMPANY_TRANSFER_OUT', 'BRANCH', false),
  fc.record({ productName: word, weightGrams: amount(100), millesimal: fineness, amountTl: amount(500000) }).map((f) => ({ account: '', row: rowOf('SPOT_BUY', f) })),
  ...['CASH_TO_GOLD', 'GOLD_TO_CASH', 'FOREX_TO_GOLD', 'GOLD_TO_FOREX', 'FOREX_TO_BASE', 'BASE_TO_FOREX'].map(conversionCase),
  fc.record({ amountTl: amount(100000), productName: fc.oneof(word, fc.constant('')), description: text }).map((f) => ({ account: 'CUSTOMER', row: rowOf('CASH_RECEIVED', f) })),
  fc
    .record({ amountForex: amount(10000), currency, forexRate: fc.oneof(fc.constant(''), amount(50)), description: text })
    .map((f) => ({ account: 'CUSTOMER', row: rowOf('FOREX_GIVEN', f) })),
  fc.record({ weightGrams: amount(50), productName: fc.oneof(word, fc.constant('')), description: text }).map((f) => ({ account: 'EXPENSE', row: rowOf('EXPENSE_ENTRY', f) })),
);

describe.skipIf(skip)('bulk request round trip through brenvika-api', () => {
  it('build, save, read back into rows and build again gives the same request', async () => {
    await fc.assert(
      fc.asyncProperty(CASES, async ({ account, row }) => {
        const accountId = account === '' ? '' : accounts[account]!;
        const typed = { ...row, accountId };
        expect(isRowValid(typed)).toBe(true);
        const request = buildBulkTransactions([typed], typed.txType, accountId, options);
        const [saved] = await save(request);
        const rows = rowsFromTransaction(saved!);
        expect(rows.every(isRowValid)).toBe(true);
        expect(withoutIds(buildBulkTransactions(rows, saved!.type, saved!.account_id ?? '', options))).toEqual(withoutIds(request));
      }),
      { numRuns: 150 },
    );
  }, 120_000);
});
