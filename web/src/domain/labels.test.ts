import { describe, expect, it } from 'vitest';
import { ledgerLabel, notifTypeDescription, notifTypeLabel, receiptLanguage, txTypeLabel } from './labels';
import { errorCodeOf, errorStatusOf, isLaborRateExists, secureLink } from './serviceErrors';
import { turkishTextTranslator } from './translationKeys';

const t = turkishTextTranslator({
  'txTypes:GOLD_RECEIVED': 'Altın Alış',
  'notifTypes:LARGE_TRANSACTION': 'Büyük işlem',
  'ledger:100': 'Kasa',
});

describe('labels', () => {
  it.each([
    ['GOLD_RECEIVED', 'TRY', undefined, 'Altın Alış'],
    ['SPOT_BUY', 'TRY', 'Spot alış (servis)', 'Spot alış (servis)'],
    ['SPOT_BUY', 'TRY', undefined, 'SPOT_BUY'],
    ['FOREX_TO_BASE', 'TRY', undefined, 'Döviz → TL'],
    ['FOREX_TO_TRY', 'EUR', undefined, 'Döviz → EUR'],
    ['BASE_TO_FOREX', 'USD', undefined, 'USD → Döviz'],
    ['TRY_TO_FOREX', 'TRY', undefined, 'TL → Döviz'],
  ])('%s with base %s reads %s', (code, base, fallback, expected) => {
    expect(txTypeLabel(code, { translator: t, baseCurrency: base, fallback })).toBe(expected);
  });

  it('reads notification types and ledger codes with the service text as fallback', () => {
    expect(notifTypeLabel('LARGE_TRANSACTION', 'x', t)).toBe('Büyük işlem');
    expect(notifTypeLabel('NEW_TYPE', 'Servis metni', t)).toBe('Servis metni');
    expect(notifTypeDescription('LARGE_TRANSACTION', 'Açıklama', t)).toBe('Açıklama');
    expect(ledgerLabel('100', 'Cash', t)).toBe('Kasa');
    expect(ledgerLabel('999', 'Hesap', t)).toBe('Hesap');
  });

  it.each([
    ['en', 'en'],
    ['en-GB', 'en'],
    ['tr', 'tr'],
    ['az', 'tr'],
  ])('receipts for interface %s are in %s', (lang, expected) => {
    expect(receiptLanguage(lang)).toBe(expected);
  });
});

describe('service errors and links', () => {
  it.each([
    [{ status: 409, data: { error: { code: 'LABOR_RATE_EXISTS' } } }, 'LABOR_RATE_EXISTS', 409],
    [{ error: { code: 'ACCOUNT_HAS_BALANCE' } }, 'ACCOUNT_HAS_BALANCE', null],
    [{ status: 'FETCH_ERROR', data: { error: { code: '' } } }, null, null],
    [{ status: 500, data: 'Internal' }, null, 500],
    [null, null, null],
  ])('%j → code %s, status %s', (error, code, status) => {
    expect(errorCodeOf(error)).toBe(code);
    expect(errorStatusOf(error)).toBe(status);
  });

  it('treats any 409 on a labour-rate write as an existing rate', () => {
    expect(isLaborRateExists({ status: 409, data: {} })).toBe(true);
    expect(isLaborRateExists({ status: 400, data: { error: { code: 'LABOR_RATE_EXISTS' } } })).toBe(true);
    expect(isLaborRateExists({ status: 400, data: {} })).toBe(false);
  });

  it.each([
    ['https://example.com/pay?x=1', true],
    ['http://example.com', false],
    ['javascript:alert(1)', false],
    ['/relative/path', false],
    ['https://', false],
    ['file:///etc/passwd', false],
    [42, false],
  ])('%j is used: %s', (url, used) => {
    expect(secureLink(url)).toBe(used ? url : null);
  });
});
