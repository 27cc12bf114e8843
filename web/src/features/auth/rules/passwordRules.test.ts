import { describe, expect, it } from 'vitest';
import { setup_translations } from '../../../i18n';
import { password_rules } from './passwordRules';

const met = (password: string) =>
  password_rules(password)
    .criteria.filter((c) => c.met)
    .map((c) => c.key);

describe('password_rules', () => {
  it.each([
    ['', [], 0],
    ['abcdefgh', ['length', 'lower'], 2],
    ['Kuyumcu!9', ['length', 'upper', 'lower', 'digit', 'special'], 5],
    ['Kısa1!', ['upper', 'lower', 'digit', 'special'], 4],
    // Letters outside ASCII count for neither case; a blank is not punctuation.
    ['ÇĞİÖŞÜçğ ', ['length'], 1],
    ['~{|}`[\\]^_@:;<=>?/.-,+*)(\'&%$#"!', ['length', 'special'], 2],
    // Eight characters, whatever their width in UTF-16.
    ['🙂🙂🙂🙂Aa1!', ['length', 'upper', 'lower', 'digit', 'special'], 5],
  ])('%j meets %j', (password, keys, score) => {
    expect(met(password)).toEqual(keys);
    const check = password_rules(password);
    expect(check.score).toBe(score);
    expect(check.valid).toBe(score === 5);
  });

  it('lists the five criteria in their order with their labels', () => {
    const { t } = setup_translations();
    expect(password_rules('x').criteria.map((c) => t(c.label))).toEqual([
      'En az 8 karakter',
      'Bir büyük harf (A-Z)',
      'Bir küçük harf (a-z)',
      'Bir rakam (0-9)',
      'Bir özel karakter (!@#…)',
    ]);
  });
});
