import { describe, expect, it } from 'vitest';
import { isCompanySaturday } from './nextWeek';

describe('next-week entry is open on the company’s Saturday', () => {
  it.each<[string, string, string, boolean]>([
    ['Friday evening in Istanbul', '2026-12-18T20:59:00Z', 'Europe/Istanbul', false],
    ['Saturday from midnight in Istanbul, still Friday in UTC', '2026-12-18T21:00:00Z', 'Europe/Istanbul', true],
    ['Saturday in UTC, already Sunday in Tokyo', '2026-12-19T16:00:00Z', 'Asia/Tokyo', false],
    ['Saturday late in New York, Sunday in UTC', '2026-12-20T03:00:00Z', 'America/New_York', true],
  ])('%s', (_what, instant, zone, open) => {
    expect(isCompanySaturday(new Date(instant), zone)).toBe(open);
  });
});
