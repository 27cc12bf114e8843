import { describe, expect, it } from 'vitest';
import { access_key, global_new_transaction_enabled, is_entry_active, nav_entries, panel_initials, panel_name } from './navigation';

describe('side navigation', () => {
  it('gives a craftsman only production and tools, everyone else all eight', () => {
    expect(nav_entries('CRAFTSMAN').map((e) => e.route)).toEqual(['/workshops', '/tools']);
    for (const role of ['OWNER', 'VIEWER', null] as const)
      expect(nav_entries(role).map((e) => e.route)).toEqual([
        '/', '/workshops', '/accounts', '/transactions', '/vault', '/reports', '/personnel', '/tools',
      ]);
  });

  it.each([
    ['/', '/', true],
    ['/', '/accounts', false],
    ['/accounts', '/accounts', true],
    ['/accounts', '/accounts/7', true],
    ['/accounts', '/accountsx', false],
    ['/workshops', '/', false],
  ])('entry %s on %s is active: %s', (route, path, active) => {
    expect(is_entry_active(route, path)).toBe(active);
  });
});

describe('user panel', () => {
  it.each([
    ['Ayşe Kaya', 'OWNER', { text: 'Ayşe Kaya' }, { text: 'AY' }],
    ['  ', 'OWNER', { key: 'glossary:owner' }, { text: 'SA' }],
    [null, 'CRAFTSMAN', { key: 'glossary:roleCraftsman' }, { key: 'settings:initialsCraftsman' }],
    [null, 'VIEWER', { key: 'glossary:roleViewer' }, { key: 'settings:initialsViewer' }],
    [null, 'AUDITOR', { text: 'AUDITOR' }, { text: '?' }],
    [null, null, { key: 'common:user' }, { text: '?' }],
    ['ilker', 'VIEWER', { text: 'ilker' }, { text: 'İL' }],
  ])('name %j as %s', (name, role, shownName, initials) => {
    expect(panel_name(name, role)).toEqual(shownName);
    expect(panel_initials(name, role)).toEqual(initials);
  });

  it('names the access of each role', () => {
    expect([access_key('OWNER'), access_key('CRAFTSMAN'), access_key('VIEWER'), access_key(null)]).toEqual([
      'common:fullAccess', 'common:workshopAccess', 'common:readOnly', 'common:readOnly',
    ]);
  });
});

describe('the global F2', () => {
  it.each([
    ['/', true],
    ['/vault', true],
    ['/tools', true],
    ['/transactions', false],
    ['/accounts/12', false],
    ['/workshops', false],
    ['/personnel/3', false],
  ])('on %s is on: %s', (path, on) => expect(global_new_transaction_enabled(path)).toBe(on));
});
