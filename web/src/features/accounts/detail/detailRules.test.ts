import { describe, expect, it } from 'vitest';
import { balanceCards, intercompanyCards, mirrorRowToWizardRow, selectedOnPage, signedGrams, startsFirstTransactionTour } from './detailRules';

const snap = (unit: string, balance: string, direction = 'payable') => ({ unit, balance, direction });

describe('balance cards', () => {
  it('puts gold first, then the non-zero currencies with TRY, USD and EUR in the currency order', () => {
    const cards = balanceCards([snap('AZN', '5'), snap('GBP', '-3'), snap('CHF', '0.004'), snap('USD', '0'), snap('GOLD_HAS', '-2')], 'TRY');
    expect(cards.map((c) => [c.unit, c.colour])).toEqual([
      ['GOLD_HAS', 'gold'],
      ['TRY', 'green'],
      ['USD', 'blue'],
      ['EUR', 'purple'],
      ['GBP', 'violet'],
      ['AZN', 'indigo'],
    ]);
  });

  it('puts a foreign base currency first among the currencies', () => {
    expect(balanceCards([], 'EUR').map((c) => c.unit)).toEqual(['GOLD_HAS', 'EUR', 'TRY', 'USD']);
  });

  it('shows −balance, 0 within 0.005, and the side by direction', () => {
    const [gold, lira, usd] = balanceCards([snap('GOLD_HAS', '-12.5', 'receivable'), snap('TRY', '0.004', 'none'), snap('USD', '250', 'payable')], 'TRY');
    expect([gold!.text, gold!.tone, gold!.side]).toEqual(['12,50', 'positive', 'creditor']);
    expect([lira!.text, lira!.tone, lira!.side]).toEqual(['0,00', 'muted', null]);
    expect([usd!.text, usd!.tone, usd!.side]).toEqual(['-250,00', 'negative', 'debtor']);
  });

  it('reads the inter-company summary with profit less loss, and signs grams', () => {
    const c = intercompanyCards({ snapshots: [], net_direction: 'none', intercompany_summary: { net: '-4', total_in: '6', total_out: '10', profit: '3', loss: '1.25' } });
    expect([c.net.value, c.net.inText, c.net.outText, c.profit.value]).toEqual([-4, '6,00', '10,00', 1.75]);
    expect([signedGrams(1.75), signedGrams(-4), signedGrams(0.004)]).toEqual([
      { text: '+1,75', tone: 'positive' },
      { text: '-4,00', tone: 'negative' },
      { text: '0,00', tone: 'muted' },
    ]);
  });
});

describe('printing and the first-transaction tour', () => {
  it('prints only the selected transactions shown on the loaded page', () => {
    const page = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    expect(selectedOnPage(page, ['c', 'x', 'a']).map((r) => r.id)).toEqual(['a', 'c']);
    expect(selectedOnPage(page, ['x'])).toEqual([]);
  });

  it.each([
    ['a new save for this account after an empty list', { nonce: 2, accountId: 'acc' }, 1, 0, true],
    ['the same save again', { nonce: 1, accountId: 'acc' }, 1, 0, false],
    ['another account', { nonce: 2, accountId: 'other' }, 1, 0, false],
    ['the list had transactions', { nonce: 2, accountId: 'acc' }, 1, 3, false],
    ['the wizard was not opened from here', { nonce: 2, accountId: 'acc' }, 1, null, false],
    ['nothing saved', null, null, 0, false],
  ] as const)('%s', (_name, saved, handled, before, expected) => {
    expect(startsFirstTransactionTour(saved, 'acc', handled, before)).toBe(expected);
  });
});

describe('mirrored partner rows', () => {
  const empty = { id: 'r1', productName: '', description: '', weightGrams: '', millesimal: '', quantity: '', laborMode: 'millesimal', laborValue: '', amountTl: '', currency: '', amountForex: '' };

  it('fills gold, cash and forex rows from the partner lines', () => {
    expect(
      mirrorRowToWizardRow(empty, { line_type: 'GOLD', product_name: 'Bilezik', description: 'not', weight_grams: 10.5, millesimal_fineness: 916, quantity: '', labor_mode: 'cm', labor_rate: 12 }),
    ).toMatchObject({ id: 'r1', productName: 'Bilezik', description: 'not', weightGrams: '10.5', millesimal: '916', quantity: '', laborMode: 'cm', laborValue: '12' });
    expect(mirrorRowToWizardRow(empty, { line_type: 'CASH', amount: 1500 })).toMatchObject({ amountTl: '1500', weightGrams: '' });
    expect(mirrorRowToWizardRow(empty, { line_type: 'FOREX', forex_currency: 'USD', amount: '200' })).toMatchObject({ currency: 'USD', amountForex: '200' });
  });
});
