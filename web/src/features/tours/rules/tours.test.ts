import { describe, expect, it } from 'vitest';
import tr from '../../../i18n/locales/tr/onboarding.json';
import { TOURS, may_start, step_keys, type StartInputs } from './tours';

describe('tour step keys', () => {
  it.each([
    ['dashboard', 0, 'dashboard.hero', 'onboarding:dashboardHeroTitle', 'onboarding:dashboardHeroBody'],
    ['settings-opening-balance', 1, 'settingsOpeningBalance.add', 'onboarding:settingsOpeningBalanceAddTitle', 'onboarding:settingsOpeningBalanceAddBody'],
    ['account-first-transaction', 0, 'account.ledger', 'onboarding:accountLedgerFirstTxTitle', 'onboarding:accountLedgerFirstTxBody'],
    // The same target elsewhere keeps the rule.
    ['account-detail', 6, 'account.ledger', 'onboarding:accountLedgerTitle', 'onboarding:accountLedgerBody'],
  ])('%s step %i (%s)', (tour, index, step, title, body) => {
    expect(step_keys(tour, index, step)).toEqual({ title, body });
  });

  it('every step of every tour has both texts', () => {
    const missing = Object.entries(TOURS).flatMap(([tour, list]) =>
      list.flatMap((s, i) => Object.values(step_keys(tour, i, s.id)).filter((k) => !(k.slice('onboarding:'.length) in tr))),
    );
    expect(missing).toEqual([]);
  });
});

describe('when a tour starts', () => {
  const base: StartInputs = {
    enabled: true, startedHere: false, steps: TOURS.vault, seen: [], tourId: 'vault', present: (s) => s === '[data-tour="vault.header"]',
  };
  it.each<[string, Partial<StartInputs>, boolean]>([
    ['all conditions met', {}, true],
    ['disabled (data not loaded)', { enabled: false }, false],
    ['already started on this screen', { startedHere: true }, false],
    ['unknown tour', { steps: undefined }, false],
    ['no steps', { steps: [] }, false],
    ['seen before', { seen: ['reports', 'vault'] }, false],
    ['first target missing', { present: () => false }, false],
    ['only a later target present', { present: (s) => s === '[data-tour="vault.flow"]' }, false],
  ])('%s: %s', (_name, over, starts) => expect(may_start({ ...base, ...over })).toBe(starts));
});
