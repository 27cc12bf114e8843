// The guided tours as a test seeds them: a page whose tour would start covers its keys and targets
// with the tour's overlay, so a test counts every tour it does not test as seen.
import { readFileSync } from 'node:fs';

/** Local storage in which the named tours count as seen. */
export const tours_seen = (...ids) => ({
  'persist:onboarding': JSON.stringify({ seenTours: JSON.stringify(ids), _persist: JSON.stringify({ version: -1, rehydrated: true }) }),
});

/** Every tour the interface has: the keys of its tour table. */
export const ALL_TOURS = (() => {
  const source = readFileSync(new URL('../../src/features/tours/rules/tours.ts', import.meta.url), 'utf8');
  const table = source.slice(source.indexOf('export const TOURS = {'), source.indexOf('} as const'));
  return [...table.matchAll(/^ {2}'?([\w-]+)'?:/gm)].map((m) => m[1]);
})();
