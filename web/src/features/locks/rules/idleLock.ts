// When the idle screen lock comes on, or goes off by itself.

export const DEFAULT_IDLE_MINUTES = 10;
export const IDLE_CHECK_MS = 15_000;

/** The user's threshold in minutes: the preference when it is a whole number of at least 0. */
export function idle_minutes(preference: unknown): number {
  return typeof preference === 'number' && Number.isInteger(preference) && preference >= 0 ? preference : DEFAULT_IDLE_MINUTES;
}

export interface IdleInputs {
  now: number;
  lastActivity: number;
  unlockedAt: number | null;
  minutes: number;
  hasPin: boolean;
  locked: boolean;
}

/** Locks only with a threshold above 0 and a PIN; a lock that no longer applies comes off at once. */
export function idle_decision({ now, lastActivity, unlockedAt, minutes, hasPin, locked }: IdleInputs): 'lock' | 'unlock' | 'none' {
  const applies = minutes > 0 && hasPin;
  if (locked) return applies ? 'none' : 'unlock';
  if (!applies) return 'none';
  const since = Math.max(lastActivity, unlockedAt ?? 0);
  const idle = Math.max(0, now - since);
  return idle >= minutes * 60_000 ? 'lock' : 'none';
}
