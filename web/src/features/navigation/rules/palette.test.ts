import { describe, expect, it } from 'vitest';
import { palette_groups, palette_search_text, type PaletteLists } from './palette';

const lists: PaletteLists = {
  workshops: Array.from({ length: 9 }, (_, i) => ({ id: `w${i}`, name: `Atölye ${i}`, type: 'DÖKÜM' })),
  accounts: [{ id: 'a1', name: 'Şahin Kuyumculuk', type: 'CUSTOMER' }],
  staff: [],
};

const shape = (groups: ReturnType<typeof palette_groups>) => groups.map((g) => [g.heading, g.items.map((i) => i.id)]);

describe('palette groups', () => {
  it('a craftsman sees only the workshops page and the workshops', () => {
    const groups = palette_groups('CRAFTSMAN', lists, 'F2');
    expect(shape(groups)).toEqual([
      ['common:pages', ['page:/workshops']],
      ['glossary:workshops', ['w0', 'w1', 'w2', 'w3', 'w4', 'w5', 'w6', 'w7'].map((id) => `workshop:${id}`)],
    ]);
  });

  it('an owner gets the quick action with the wizard key, every page, and no empty group', () => {
    const groups = palette_groups('OWNER', { workshops: [], accounts: lists.accounts, staff: [] }, 'F2');
    expect(groups.map((g) => g.heading)).toEqual(['common:quickActions', 'common:pages', 'dashboard:currentAccounts']);
    expect(groups[0]!.items[0]).toMatchObject({ shortcut: 'F2', run: { wizard: true } });
    expect(groups[1]!.items.map((i) => i.run)).toEqual(
      ['/', '/workshops', '/accounts', '/transactions', '/vault', '/reports', '/personnel', '/settings'].map((go) => ({ go })),
    );
    expect(groups[2]!.items[0]!.words).toBe('cari account CUSTOMER');
  });

  it('takes the workshop type in Turkish lower case', () => {
    expect(palette_groups('OWNER', lists, 'F2')[2]!.items[0]!.words).toBe('atölye atolye workshop döküm');
  });
});

describe('palette search text', () => {
  it.each([
    ['islem', ['Yeni İşlem Başlat', 'Transaction Wizard']],
    ['işlem', ['Yeni İşlem Başlat']],
    ['sahin', ['Şahin Kuyumculuk']],
    ['ilker', ['İLKER']],
  ])('%s is found in %j', (query, parts) => {
    expect(palette_search_text(parts)).toContain(query);
  });
});
