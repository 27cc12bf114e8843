import { describe, expect, it } from 'vitest';
import { filter_options, group_options, next_choice, type SearchableOption } from './searchableSelect';

const accounts: SearchableOption[] = [
  { value: '1', label: 'İşlem Kuyumculuk', group: 'Müşteri' },
  { value: '2', label: 'Çağlar Altın', group: 'Toptancı', keywords: 'C-102' },
  { value: '3', label: 'IŞIK Atölye', group: 'Müşteri' },
  { value: '4', label: 'Şahin Döküm' },
];

describe('filter_options', () => {
  it.each([
    ['', ['1', '2', '3', '4']],
    ['   ', ['1', '2', '3', '4']],
    // Compared by search key: Turkish letters fold, case does not matter.
    ['islem', ['1']],
    ['İŞLEM', ['1']],
    ['cag', ['2']],
    ['ışık', ['3']],
    ['isik', ['3']],
    ['sahin dok', ['4']],
    // Keywords count too.
    ['c-102', ['2']],
    ['altın', ['2']],
    ['yok', []],
  ])('%j finds %j', (search, values) => {
    expect(filter_options(accounts, search).map((o) => o.value)).toEqual(values);
  });
});

describe('group_options', () => {
  it('lists groups in the order they first appear, each with its options in order', () => {
    expect(group_options(accounts).map((g) => [g.group, g.options.map((o) => o.value)])).toEqual([
      ['Müşteri', ['1', '3']],
      ['Toptancı', ['2']],
      [undefined, ['4']],
    ]);
  });
});

describe('next_choice', () => {
  it('choosing the chosen option again clears the choice; another option replaces it', () => {
    expect(next_choice('2', '2')).toBeNull();
    expect(next_choice('2', '3')).toBe('3');
    expect(next_choice(null, '3')).toBe('3');
    expect(next_choice(undefined, '3')).toBe('3');
  });
});
