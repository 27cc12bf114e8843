// What the command palette offers, in which groups, and the text each item is found by.
import { foldForSearch, turkishLower } from '../../../domain/text';
import type { Role } from '../../../store/slices/auth';
import { sees_business } from './navigation';

export type PaletteText = { key: string } | { text: string };

export interface PaletteItem {
  id: string;
  label: PaletteText;
  hint?: PaletteText;
  /** The key that does the same outside the palette. */
  shortcut?: string;
  words: string;
  /** A route, or the transaction wizard. */
  run: { go: string } | { wizard: true };
}

export interface PaletteGroup {
  heading: string;
  items: PaletteItem[];
}

/** Label, hint and words, then the same in Turkish lower case and folded, so "islem" finds "İşlem". */
export function palette_search_text(parts: readonly string[]): string {
  const text = parts.filter((p) => p !== '').join(' ');
  return `${text} ${turkishLower(text)} ${foldForSearch(text)}`;
}

const PAGES: ReadonlyArray<readonly [string, string, string]> = [
  ['/', 'glossary:home', 'dashboard ozet home'],
  ['/workshops', 'glossary:workshops', 'atölye atolye usta workshop craftsman'],
  ['/accounts', 'dashboard:currentAccounts', 'cari hesap musteri account customer'],
  ['/transactions', 'glossary:transactions', 'işlem islem hareket transaction entry'],
  ['/vault', 'glossary:vault', 'kasa vault bakiye balance safe'],
  ['/reports', 'glossary:reports', 'rapor fire ekstre kar zarar report statement scrap profit loss'],
  ['/personnel', 'glossary:roleStaff', 'personel avans kesinti'],
  ['/settings', 'glossary:settings', 'ayar tema settings'],
];

export interface PaletteLists {
  workshops: ReadonlyArray<{ id: string; name: string; type: string }>;
  accounts: ReadonlyArray<{ id: string; name: string; type: string }>;
  staff: ReadonlyArray<{ id: string; name: string; role_title?: string | null }>;
}

const FIRST = 8;

/** The palette's groups for a role; groups without items are left out, pages always shown. */
export function palette_groups(role: Role | null, lists: PaletteLists, newTransactionKey: string): PaletteGroup[] {
  const business = sees_business(role);
  const groups: PaletteGroup[] = [];
  if (business)
    groups.push({
      heading: 'common:quickActions',
      items: [
        {
          id: 'new-transaction',
          label: { key: 'common:startNewTransaction' },
          hint: { text: 'Transaction Wizard' },
          shortcut: newTransactionKey,
          words: 'wizard yeni işlem islem ekle new transaction add',
          run: { wizard: true },
        },
      ],
    });
  groups.push({
    heading: 'common:pages',
    items: PAGES.filter(([route]) => business || route === '/workshops').map(([route, key, words]) => ({
      id: `page:${route}`,
      label: { key },
      words,
      run: { go: route },
    })),
  });
  groups.push({
    heading: 'glossary:workshops',
    items: lists.workshops.slice(0, FIRST).map((w) => ({
      id: `workshop:${w.id}`,
      label: { text: w.name },
      hint: { key: 'common:workshopDetail' },
      words: `atölye atolye workshop ${turkishLower(w.type)}`,
      run: { go: `/workshops/${w.id}` },
    })),
  });
  if (business) {
    groups.push({
      heading: 'dashboard:currentAccounts',
      items: lists.accounts.slice(0, FIRST).map((a) => ({
        id: `account:${a.id}`,
        label: { text: a.name },
        hint: { key: 'common:accountDetail' },
        words: `cari account ${a.type}`,
        run: { go: `/accounts/${a.id}` },
      })),
    });
    groups.push({
      heading: 'common:staffPlural',
      items: lists.staff.slice(0, FIRST).map((p) => ({
        id: `staff:${p.id}`,
        label: { text: p.name },
        hint: { key: 'personnel:detail' },
        words: `personel avans ${p.role_title ?? ''}`,
        run: { go: `/personnel/${p.id}` },
      })),
    });
  }
  return groups.filter((g) => g.heading === 'common:pages' || g.items.length > 0);
}
