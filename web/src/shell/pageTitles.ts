// The page title in the header, by path (translation keys).
const EXACT: Readonly<Record<string, string>> = {
  '/': 'glossary:home',
  '/workshops': 'glossary:workshops',
  '/accounts': 'dashboard:currentAccounts',
  '/transactions': 'glossary:transactions',
  '/vault': 'glossary:vault',
  '/reports': 'glossary:reports',
  '/personnel': 'glossary:roleStaff',
  '/settings': 'glossary:settings',
  '/tools': 'common:tools',
  '/transactions/new': 'glossary:newTransaction',
};

const UNDER: ReadonlyArray<readonly [string, string]> = [
  ['/workshops/', 'common:workshopDetail'],
  ['/accounts/', 'common:accountDetail'],
  ['/personnel/', 'common:personnelDetail'],
];

export function page_title_key(pathname: string): string | null {
  const exact = EXACT[pathname];
  if (exact) return exact;
  for (const [prefix, key] of UNDER) if (pathname.startsWith(prefix)) return key;
  return null;
}

/**
 * The page area is mounted afresh when this changes: another viewed company, or another path
 * (every workshop detail counts as one, so moving between workshops keeps the page).
 */
export function page_area_key(activeCompanyId: string | null, pathname: string): string {
  const path = pathname.startsWith('/workshops/') ? '/workshops/' : pathname;
  return `${activeCompanyId ?? 'home'}:${path}`;
}
