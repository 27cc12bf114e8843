import { describe, expect, it } from 'vitest';
import { setup_translations } from '../../../i18n';
import { activationNoticeText } from './activationNotice';
import { findLinkedAccount, PARTNER_SEARCH_PAGE, targetPlan, type LinkableAccount, type TargetPlan } from './openTarget';

describe('where a notification leads', () => {
  it.each<[string, string, Record<string, unknown> | null, TargetPlan]>([
    ['a branch with an account', 'SUB_COMPANY_TRANSACTION', { sub_company_id: ' b1 ', account_id: 'a/1', navigate_to: '/x' }, { kind: 'branch', subCompanyId: 'b1', path: '/accounts/a%2F1' }],
    ['a branch without an account', 'SUB_COMPANY_TRANSACTION', { sub_company_id: 'b1' }, { kind: 'branch', subCompanyId: 'b1', path: '/accounts' }],
    ['a branch named by a number is not one', 'SUB_COMPANY_TRANSACTION', { sub_company_id: 7, navigate_to: '/accounts/3' }, { kind: 'path', path: '/accounts/3', accountId: '3', workshopId: null }],
    ['a partner transaction names its account', 'CROSS_COMPANY_TRANSACTION', { target_account_id: ' acc ', source_company_id: 'c9' }, { kind: 'partner', accountId: 'acc', sourceCompanyId: null }],
    ['a partner update without an account searches', 'CROSS_COMPANY_TRANSACTION_UPDATED', { target_account_id: '  ', source_company_id: 'c9', navigate_to: '/accounts' }, { kind: 'partner', accountId: null, sourceCompanyId: 'c9' }],
    ['a partner deletion with neither', 'CROSS_COMPANY_TRANSACTION_DELETED', { navigate_to: '/accounts' }, { kind: 'partner', accountId: null, sourceCompanyId: null }],
    ['partner feedback follows its path', 'CROSS_COMPANY_FEEDBACK', { source_company_id: 'c9', navigate_to: '/workshops/w2' }, { kind: 'path', path: '/workshops/w2', accountId: null, workshopId: 'w2' }],
    ['a stale partner transaction (no type) follows its path', '', { source_company_id: 'c9', navigate_to: '/accounts' }, { kind: 'path', path: '/accounts', accountId: null, workshopId: null }],
    ['a path that is not text', 'ACCOUNT_DEBT_OVERDUE', { navigate_to: ['/accounts'] }, { kind: 'none' }],
    ['no payload', 'ACCOUNT_DEBT_OVERDUE', null, { kind: 'none' }],
  ])('%s', (_name, type, payload, expected) => {
    expect(targetPlan(type, payload)).toEqual(expected);
  });
});

describe('the account linked to a partner company', () => {
  const accounts = (count: number, from: number, linked: Record<number, unknown> = {}): LinkableAccount[] =>
    Array.from({ length: count }, (_, i) => ({ id: `a${from + i}`, linked_partner_company_id: linked[from + i] ?? null }));

  it.each<[string, LinkableAccount[][], string | null, number[]]>([
    ['found on the second page', [accounts(PARTNER_SEARCH_PAGE, 0), accounts(PARTNER_SEARCH_PAGE, 500, { 742: 'c9' }), accounts(3, 1000)], 'a742', [0, 500]],
    ['a linked id given as a number', [accounts(2, 0, { 1: 9 })], 'a1', [0]],
    ['a short page ends the search', [accounts(499, 0, { 3: 'c8' }), accounts(1, 499, { 499: 'c9' })], null, [0]],
    ['a full last page asks once more', [accounts(PARTNER_SEARCH_PAGE, 0), []], null, [0, 500]],
  ])('%s', async (_name, pages, expected, offsets) => {
    const asked: number[] = [];
    const source = typeof pages[0]?.[1]?.linked_partner_company_id === 'number' ? '9' : 'c9';
    const found = await findLinkedAccount(async (offset, limit) => {
      asked.push(offset);
      expect(limit).toBe(PARTNER_SEARCH_PAGE);
      return pages[offset / PARTNER_SEARCH_PAGE] ?? [];
    }, source);
    expect([found, asked]).toEqual([expected, offsets]);
  });

  it('a page that cannot be read fails the search', async () => {
    const read = async (offset: number) => {
      if (offset > 0) throw new Error('HTTP 500');
      return accounts(PARTNER_SEARCH_PAGE, 0);
    };
    await expect(findLinkedAccount(read, 'c9')).rejects.toThrow('HTTP 500');
  });
});

describe('why an opened notification led nowhere', () => {
  it.each([
    ['tr', 'noLinkedAccount', 'Cari hesap bağlı değil', 'Hesap Düzenle → Bağlı İşletme alanından'],
    ['en', 'noLinkedAccount', 'No linked account', 'under Edit Account'],
    ['tr', 'subCompanyUnavailable', 'Alt şirket erişilebilir değil', 'arşivlenmiş ya da kaldırılmış'],
    ['az', 'noLinkedAccount', 'Cari hesab bağlı deyil', 'Hesabı redaktə et → Bağlı müəssisə'],
    ['az', 'subCompanyUnavailable', 'Törəmə şirkət əlçatan deyil', 'arxivə'],
  ] as const)('%s %s', (language, notice, title, inBody) => {
    const text = activationNoticeText(notice, setup_translations().getFixedT(language));
    expect(text.title).toContain(title);
    expect(text.body).toContain(inBody);
  });
});
