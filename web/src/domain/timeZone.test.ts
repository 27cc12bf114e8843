import { describe, expect, it } from 'vitest';
import { DEFAULT_TIME_ZONE, companyTimeZone, deviceZoneToSave, isValidTimeZone } from './timeZone';

describe('time zone', () => {
  it.each([
    ['Europe/Istanbul', true],
    ['  Asia/Baku  ', true],
    ['America/Argentina/Buenos_Aires', true],
    ['Etc/GMT+3', true],
    ['Etc/UTC', false],
    ['utc', false],
    ['UTC', false],
    ['Etc/Zulu', false],
    ['GMT', false],
    ['etc/greenwich', false],
    ['Universal', false],
    ['', false],
    ['   ', false],
    ['Istanbul', false],
    ['Mars/Olympus_Mons', false],
    ['Europe/../etc', false],
  ])('%j valid: %s', (zone, valid) => {
    expect(isValidTimeZone(zone)).toBe(valid);
  });

  it.each([
    [{ timezone: 'Asia/Baku' }, 'Asia/Baku'],
    [{ timezone: '' }, DEFAULT_TIME_ZONE],
    [{}, DEFAULT_TIME_ZONE],
    [null, DEFAULT_TIME_ZONE],
    [{ timezone: 'UTC' }, 'UTC'],
    [{ timezone: 'Not/AZone' }, DEFAULT_TIME_ZONE],
  ])('company zone of %j is %s', (prefs, zone) => {
    expect(companyTimeZone(prefs)).toBe(zone);
  });

  const base = { preferencesLoaded: true, storedZone: undefined, deviceZone: 'Europe/Berlin', readOnlyScope: false, alreadySaved: false };
  it.each([
    ['saves a valid device zone when none is stored', base, 'Europe/Berlin'],
    ['waits for the preferences', { ...base, preferencesLoaded: false }, null],
    ['keeps a stored zone', { ...base, storedZone: 'Asia/Baku' }, null],
    ['never saves UTC from the device', { ...base, deviceZone: 'Etc/UTC' }, null],
    ['never saves utc from the device', { ...base, deviceZone: 'utc' }, null],
    ['saves once per run', { ...base, alreadySaved: true }, null],
    ['does not write while a branch is viewed', { ...base, readOnlyScope: true }, null],
    ['treats a blank stored zone as unset', { ...base, storedZone: ' ' }, 'Europe/Berlin'],
  ])('%s', (_name, input, expected) => {
    expect(deviceZoneToSave(input)).toBe(expected);
  });
});
