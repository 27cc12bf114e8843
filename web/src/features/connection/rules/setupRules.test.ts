import { describe, expect, it } from 'vitest';
import type { Edition } from '../../../edition';
import {
  address_to_check,
  can_proceed,
  needs_connection_screens,
  has_fixed_role,
  initial_address_text,
  initial_setup_mode,
  percent,
  setup_subtitle_key,
} from './setupRules';

describe('the role of the device', () => {
  it.each<[Edition, string | null, boolean, string, string]>([
    ['online', 'OWNER', false, 'settings:chooseDeviceRole', 'mobile'],
    ['online', null, false, 'settings:chooseDeviceRole', 'mobile'],
    ['online', 'CRAFTSMAN', true, 'settings:connectToVaultPc', 'lan_client'],
    ['default', 'VIEWER', false, 'settings:chooseDeviceRole', 'mobile'],
    ['lan-client', 'OWNER', true, 'settings:connectToVaultPc', 'lan_client'],
    ['mobile', 'CRAFTSMAN', true, 'settings:mobileFindsVault', 'mobile'],
    ['standalone', 'OWNER', true, 'settings:deviceIsVault', 'standalone'],
  ])('%s, role %s', (edition, role, fixed, subtitle, mode) => {
    expect(has_fixed_role(edition, role)).toBe(fixed);
    expect(setup_subtitle_key(edition, fixed)).toBe(subtitle);
    // With "mobile" stored, only the editions and the craftsman role decide otherwise.
    expect(initial_setup_mode(edition, role, 'mobile')).toBe(mode);
  });
});

describe('the address', () => {
  it('starts from the stored address without its API path, empty for this computer', () => {
    expect(initial_address_text({ mode: 'lan_client', serverUrl: 'http://192.168.1.10:8894/api/v1' })).toBe('http://192.168.1.10:8894');
    expect(initial_address_text({ mode: 'mobile', serverUrl: '' })).toBe('');
    expect(initial_address_text({ mode: 'standalone', serverUrl: 'http://localhost:8894/api/v1' })).toBe('');
  });

  it.each([
    ['a chosen server wins', { url: 'http://10.0.0.5:8894/api/v1', host: '10.0.0.5', port: 8894 }, '1.2.3.4', { address: 'http://10.0.0.5:8894/api/v1' }],
    ['a typed host and port', null, ' 192.168.1.10:8894 ', { address: 'http://192.168.1.10:8894/api/v1' }],
    ['nothing typed', null, '   ', { error: 'settings:scanOrEnterFirst' }],
    ['not an address', null, 'http://', { error: 'settings:enterValidIp' }],
  ])('%s', (_name, selected, typed, expected) => {
    expect(address_to_check(selected, typed)).toEqual(expected);
  });

  it.each([
    ['this computer needs no address', 'standalone', null, '', false, true],
    ['a network mode without anything', 'lan_client', null, '  ', false, false],
    ['a chosen server', 'mobile', { url: 'http://10.0.0.5:8894/api/v1', host: '10.0.0.5', port: 8894 }, '', false, true],
    ['a typed address', 'lan_client', null, '10.0.0.5', false, true],
    ['while the address is checked', 'lan_client', null, '10.0.0.5', true, false],
  ] as const)('continue: %s', (_name, mode, selected, typed, checking, enabled) => {
    expect(can_proceed(mode, selected, typed, checking)).toBe(enabled);
  });

  it('rounds the progress to a whole percentage', () => {
    expect([percent(0, 0), percent(25, 1270), percent(1270, 1270), percent(1, 3)]).toEqual([0, 2, 100, 33]);
  });
});

describe('the start-up gate', () => {
  it.each<[Edition, string, string, boolean]>([
    ['lan-client', 'lan_client', '', true],
    ['mobile', 'mobile', '', true],
    ['lan-client', 'lan_client', 'http://10.0.0.5:8894/api/v1', false],
    ['online', 'lan_client', '', true],
    ['online', 'standalone', '', false],
    ['online', 'lan_client', 'http://10.0.0.5:8894/api/v1', false],
    ['standalone', 'lan_client', '', false],
  ])('%s, mode %s, address %j: only the connection screens: %s', (edition, mode, serverUrl, expected) => {
    expect(needs_connection_screens(edition, { mode: mode as 'lan_client', serverUrl })).toBe(expected);
  });
});
