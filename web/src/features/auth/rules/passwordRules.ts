// The password policy shown while a password is chosen, and the strength meter's scale. The
// service applies the same five rules.

export type PasswordRuleKey = 'length' | 'upper' | 'lower' | 'digit' | 'special';

export interface PasswordCriterion {
  key: PasswordRuleKey;
  met: boolean;
  /** The translation key of the criterion's text. */
  label: string;
}

export interface PasswordCheck {
  criteria: PasswordCriterion[];
  /** How many criteria are met, 0 to 5. */
  score: number;
  valid: boolean;
}

const RULES: ReadonlyArray<{ key: PasswordRuleKey; label: string; test: (p: string) => boolean }> = [
  { key: 'length', label: 'auth:passwordRuleLength', test: (p) => [...p].length >= 8 },
  { key: 'upper', label: 'auth:passwordRuleUpper', test: (p) => /[A-Z]/.test(p) },
  { key: 'lower', label: 'auth:passwordRuleLower', test: (p) => /[a-z]/.test(p) },
  { key: 'digit', label: 'auth:passwordRuleDigit', test: (p) => /[0-9]/.test(p) },
  // ASCII punctuation: 33-47, 58-64, 91-96, 123-126.
  { key: 'special', label: 'auth:passwordRuleSpecial', test: (p) => /[!-/:-@[-`{-~]/.test(p) },
];

export function password_rules(password: string): PasswordCheck {
  const criteria = RULES.map(({ key, label, test }) => ({ key, label, met: test(password) }));
  const score = criteria.filter((c) => c.met).length;
  return { criteria, score, valid: score === RULES.length };
}

/** The label of each score, 1 to 5; a score of 0 has none. */
export const STRENGTH_LABEL_KEYS: Readonly<Record<number, string>> = {
  1: 'common:strengthVeryWeak',
  2: 'common:strengthWeak',
  3: 'common:strengthMedium',
  4: 'common:strengthGood',
  5: 'common:strengthStrong',
};

/** The colour of the lit bars for a score: red, orange, amber, lime, then the accent. */
export const STRENGTH_TONES: Readonly<Record<number, string>> = {
  1: 'red',
  2: 'orange',
  3: 'amber',
  4: 'lime',
  5: 'accent',
};
