import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { AVATAR_COLOURS, avatarColour, foldForSearch, initialsOf, toTitleCase, turkishLower, turkishUpper } from './text';

describe('Turkish letter case', () => {
  it.each([
    ['istanbul', 'İSTANBUL'],
    ['ılık', 'ILIK'],
    ['çiğdem şüphe', 'ÇİĞDEM ŞÜPHE'],
  ])('upper %s → %s', (text, expected) => {
    expect(turkishUpper(text)).toBe(expected);
  });

  it.each([
    ['İSTANBUL', 'istanbul'],
    ['ILIK', 'ılık'],
    ['ÇİĞDEM', 'çiğdem'],
  ])('lower %s → %s', (text, expected) => {
    expect(turkishLower(text)).toBe(expected);
  });

  it.each([
    ['ŞİŞLİ Kuyumcu', 'sisli kuyumcu'],
    ['Işık', 'isik'],
    ['IŞIK', 'isik'],
    ['Gümüş Çağ', 'gumus cag'],
    ['Kâğıt îmar ûmit', 'kagit imar umit'],
    ['İzmir', 'izmir'],
  ])('search key of %s is %s', (text, expected) => {
    expect(foldForSearch(text)).toBe(expected);
  });

  it('a name matches itself in any case', () => {
    fc.assert(
      fc.property(fc.stringMatching(/^[a-zA-ZçÇğĞıIİiöÖşŞüÜ ]{0,20}$/), (name) => {
        expect(foldForSearch(turkishUpper(name))).toBe(foldForSearch(turkishLower(name)));
      }),
    );
  });

  it.each([
    ['KOLYE ucu', 'Kolye Ucu'],
    ['  iğne   ILIK  ', 'İğne Ilık'],
    ['', ''],
  ])('title case of %j is %j', (text, expected) => {
    expect(toTitleCase(text)).toBe(expected);
  });
});

describe('initials and avatar colour', () => {
  it.each([
    ['Altın Ltd. Şti.', 'tr-TR', 'AL'],
    ['ve', 'tr-TR', ''],
    ['', 'tr-TR', ''],
    ['Mehmet Yılmaz', 'tr-TR', 'MY'],
    ['ilker', 'tr-TR', 'İL'],
    ['ilker', 'en-GB', 'IL'],
    ['Öz Kuyum San. ve Tic. A.Ş.', 'tr-TR', 'ÖK'],
    ['ACME Inc. Co', 'en', 'AC'],
    ['42 Ayar', 'tr', 'AY'],
  ])('initials of %j (%s) are %j', (name, locale, expected) => {
    expect(initialsOf(name, locale)).toBe(expected);
  });

  it('hashes code points with FNV-1a', () => {
    // FNV-1a("a") = 0xe40c292c = 3826002220; 3826002220 mod 6 = 4.
    expect(avatarColour('a')).toBe('emerald');
    // Empty name: the offset basis 2166136261 mod 6 = 1.
    expect(avatarColour('')).toBe('rose');
    expect(AVATAR_COLOURS).toContain(avatarColour('Şükrü Öztürk'));
  });
});
