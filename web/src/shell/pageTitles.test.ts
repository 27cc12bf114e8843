import { describe, expect, it } from 'vitest';
import { page_area_key, page_title_key } from './pageTitles';

describe('page titles and the page area', () => {
  it.each([
    ['/', 'glossary:home'],
    ['/transactions/new', 'glossary:newTransaction'],
    ['/workshops/9', 'common:workshopDetail'],
    ['/accounts/', 'common:accountDetail'],
    ['/personnel/3/advances', 'common:personnelDetail'],
    ['/connection-setup', null],
    ['/login', null],
    ['/toolsx', null],
  ])('%s has the title %s', (path, key) => {
    expect(page_title_key(path)).toBe(key);
  });

  it.each([
    [null, '/workshops/1', 'home:/workshops/'],
    [null, '/workshops/2', 'home:/workshops/'],
    [null, '/workshops', 'home:/workshops'],
    ['branch-3', '/accounts/4', 'branch-3:/accounts/4'],
  ])('company %s at %s keeps the page area %s', (company, path, key) => {
    expect(page_area_key(company, path)).toBe(key);
  });
});
