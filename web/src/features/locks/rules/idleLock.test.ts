import { describe, expect, it } from 'vitest';
import { idle_decision, idle_minutes, type IdleInputs } from './idleLock';

const MIN = 60_000;
const base: IdleInputs = { now: 100 * MIN, lastActivity: 100 * MIN, unlockedAt: null, minutes: 10, hasPin: true, locked: false };

describe('idle lock decision', () => {
  it.each<[string, Partial<IdleInputs>, ReturnType<typeof idle_decision>]>([
    ['just active', {}, 'none'],
    ['idle a moment short of the threshold', { lastActivity: 90 * MIN + 1 }, 'none'],
    ['idle exactly the threshold', { lastActivity: 90 * MIN }, 'lock'],
    ['activity earlier, but unlocked since', { lastActivity: 50 * MIN, unlockedAt: 95 * MIN }, 'none'],
    ['unlocked long ago and idle since', { lastActivity: 50 * MIN, unlockedAt: 60 * MIN }, 'lock'],
    ['a clock behind the last activity counts as no idle time', { lastActivity: 200 * MIN }, 'none'],
    ['threshold 0 never locks', { lastActivity: 0, minutes: 0 }, 'none'],
    ['no PIN never locks', { lastActivity: 0, hasPin: false }, 'none'],
    ['locked and still applying stays', { locked: true, lastActivity: 0 }, 'none'],
    ['locked, threshold set to 0: unlocks', { locked: true, minutes: 0 }, 'unlock'],
    ['locked, PIN removed: unlocks', { locked: true, hasPin: false }, 'unlock'],
  ])('%s', (_name, over, decision) => {
    expect(idle_decision({ ...base, ...over })).toBe(decision);
  });

  it.each([
    [undefined, 10],
    [5, 5],
    [0, 0],
    [-3, 10],
    [2.5, 10],
    ['15', 10],
  ])('preference %j means %i minutes', (preference, minutes) => expect(idle_minutes(preference)).toBe(minutes));
});
