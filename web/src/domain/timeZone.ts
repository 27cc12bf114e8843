/** The company's zone when the user preference `timezone` is not set. */
export const DEFAULT_TIME_ZONE = 'Europe/Istanbul';

const UTC_NAMES = new Set(['utc', 'gmt', 'uct', 'zulu', 'universal', 'greenwich']);
const AREA_LOCATION = /^[A-Za-z]+(\/[A-Za-z0-9_+-]+)+$/;

/** Whether the platform's date formatter accepts the zone name. */
export function platformAcceptsTimeZone(zone: string): boolean {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

/**
 * A zone name that may be stored from the device: an Area/Location name the platform accepts and
 * not one of the names of universal time (with or without "Etc/", in any case).
 */
export function isValidTimeZone(name: string | null | undefined): boolean {
  const zone = (name ?? '').trim();
  if (zone === '') return false;
  const lower = zone.toLowerCase();
  const bare = lower.startsWith('etc/') ? lower.slice(4) : lower;
  if (UTC_NAMES.has(bare)) return false;
  if (!AREA_LOCATION.test(zone)) return false;
  return platformAcceptsTimeZone(zone);
}

/**
 * The company's zone: the preference `timezone`, or Europe/Istanbul when it is unset. A stored
 * name the platform cannot use would make every date formatter throw, so it falls back as well.
 */
export function companyTimeZone(preferences: { timezone?: unknown } | null | undefined): string {
  const stored = preferences?.timezone;
  if (typeof stored !== 'string') return DEFAULT_TIME_ZONE;
  const zone = stored.trim();
  if (zone === '' || !platformAcceptsTimeZone(zone)) return DEFAULT_TIME_ZONE;
  return zone;
}

/** The zone the device reports, or null. */
export function deviceTimeZone(): string | null {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone ?? null;
  } catch {
    return null;
  }
}

export interface DeviceZoneSaveInput {
  preferencesLoaded: boolean;
  storedZone: unknown;
  deviceZone: string | null | undefined;
  /** The user views a branch; preferences are not written then. */
  readOnlyScope: boolean;
  /** The device zone was already saved in this run. */
  alreadySaved: boolean;
}

/** The zone to save as the `timezone` preference now, or null when nothing is to be saved. */
export function deviceZoneToSave(input: DeviceZoneSaveInput): string | null {
  if (!input.preferencesLoaded || input.readOnlyScope || input.alreadySaved) return null;
  const stored = input.storedZone;
  if (typeof stored === 'string' && stored.trim() !== '') return null;
  if (!isValidTimeZone(input.deviceZone)) return null;
  return input.deviceZone!.trim();
}

/** The console text of a failed save of the device zone. */
export const TIME_ZONE_SAVE_FAILED = 'saat dilimi kaydedilemedi';
