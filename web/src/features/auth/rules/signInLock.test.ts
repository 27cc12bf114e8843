import { describe, expect, it } from 'vitest';
import { UNLOCKED, after_failure, is_locked, login_request, sign_in_enabled } from './signInLock';

describe('sign-in lock', () => {
  it('locks at the fifth failure for fifteen minutes and counts again from nothing', () => {
    let lock = UNLOCKED;
    for (let i = 1; i <= 4; i++) {
      lock = after_failure(lock, 1000);
      expect(lock).toEqual({ failures: i, lockedUntil: null });
      expect(is_locked(lock, 1000)).toBe(false);
    }
    lock = after_failure(lock, 1000);
    expect(lock).toEqual({ failures: 0, lockedUntil: 1000 + 15 * 60_000 });
    expect(is_locked(lock, 1000 + 15 * 60_000 - 1)).toBe(true);
    expect(is_locked(lock, 1000 + 15 * 60_000)).toBe(false);
  });

  it.each([
    ['ayse', 'ab', false, false, false],
    ['ayse', 'abc', false, false, true],
    ['   ', 'abcdef', false, false, false],
    ['ayse', 'abcdef', true, false, false],
    ['ayse', 'abcdef', false, true, false],
  ])('identity %j, password %j, busy %j, locked %j: enabled %j', (identity, password, busy, locked, enabled) => {
    expect(sign_in_enabled(identity, password, busy, locked)).toBe(enabled);
  });

  it('sends the identity trimmed and lower-cased and the password as typed', () => {
    expect(login_request('  Ayse@Example.COM ', ' Gizli!1 ')).toEqual({ username: 'ayse@example.com', password: ' Gizli!1 ' });
  });
});
