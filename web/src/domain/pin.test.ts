import { describe, expect, it } from 'vitest';
import {
  type PinMode,
  appendPinDigit,
  completePinEntry,
  initialPinDialog,
  pinRejected,
  pinResetMessage,
  resetCodeError,
} from './pin';

describe('PIN keypad', () => {
  it('completes by itself on the fourth digit and takes no more', () => {
    let entry = '';
    const completions: boolean[] = [];
    for (const digit of '12345') {
      const r = appendPinDigit(entry, digit);
      entry = r.entry;
      completions.push(r.complete);
    }
    expect(entry).toBe('1234');
    expect(completions).toEqual([false, false, false, true, true]);
    expect(appendPinDigit('12', 'x')).toEqual({ entry: '12', complete: false });
  });
});

describe('PIN dialog', () => {
  it.each<[PinMode, string]>([
    ['enter', 'enter'],
    ['change', 'current'],
    ['create', 'new'],
    ['reset', 'new'],
  ])('mode %s starts at step %s', (mode, step) => {
    expect(initialPinDialog(mode).step).toBe(step);
  });

  it('enter verifies the PIN with the service', () => {
    expect(completePinEntry(initialPinDialog('enter'), '1234').effect).toEqual({ kind: 'verify', pin: '1234' });
  });

  it('change: current, new, confirm submits with the current PIN', () => {
    let s = initialPinDialog('change');
    s = completePinEntry(s, '1111').state;
    expect(s.step).toBe('new');
    s = completePinEntry(s, '2222').state;
    expect(s.step).toBe('confirm');
    expect(completePinEntry(s, '2222').effect).toEqual({ kind: 'submit', newPin: '2222', currentPin: '1111' });
  });

  it('create submits without a current PIN', () => {
    let s = initialPinDialog('create');
    s = completePinEntry(s, '4321').state;
    expect(completePinEntry(s, '4321').effect).toEqual({ kind: 'submit', newPin: '4321', currentPin: null });
  });

  it('a confirm that differs twice returns to "new" each time and keeps the current PIN', () => {
    let s = completePinEntry(initialPinDialog('change'), '1111').state;
    for (let round = 0; round < 2; round += 1) {
      s = completePinEntry(s, '2222').state;
      const r = completePinEntry(s, '3333');
      expect(r.effect).toEqual({ kind: 'mismatch', message: { key: 'errors:pinsDoNotMatch', tr: "PIN'ler eşleşmiyor, tekrar deneyin" } });
      s = r.state;
      expect(s).toMatchObject({ step: 'new', newPin: null, currentPin: '1111' });
    }
  });

  it('refuses entries after five wrong PINs', () => {
    let s = initialPinDialog('enter');
    const messages: string[] = [];
    for (let i = 0; i < 5; i += 1) {
      const r = pinRejected(s);
      s = r.state;
      messages.push(r.message.tr!);
    }
    expect(messages).toEqual(['Yanlış PIN', 'Yanlış PIN', 'Yanlış PIN', 'Yanlış PIN', 'Çok fazla deneme — bir süre bekleyin']);
    expect(completePinEntry(s, '1234').effect).toEqual({
      kind: 'refused',
      message: { key: 'errors:tooManyAttempts', tr: 'Çok fazla deneme — bir süre bekleyin' },
    });
  });

  it('BALANCE_PIN_LOCKED counts as too many attempts at once', () => {
    const r = pinRejected(initialPinDialog('enter'), 'BALANCE_PIN_LOCKED');
    expect(r.message.key).toBe('errors:tooManyAttempts');
    expect(completePinEntry(r.state, '1234').effect.kind).toBe('refused');
  });
});

describe('reset code', () => {
  it.each([
    ['123456', true],
    [' 123456 ', true],
    ['12345', false],
    ['1234567', false],
    ['12a456', false],
    ['', false],
  ])('"%s" valid: %s', (code, valid) => {
    expect(resetCodeError(code)).toEqual(valid ? null : { key: 'auth:pinResetCodeLength', tr: 'Kod 6 haneli olmalı.' });
  });

  it.each([
    ['PIN_RESET_CODE_INVALID', 'Kod hatalı. Kalan deneme hakkınız var.'],
    ['PIN_RESET_CODE_EXHAUSTED', 'Bu kod artık geçersiz. Yeni kod isteyin.'],
    ['PIN_RESET_CODE_EXPIRED', 'Kodun süresi doldu. Yeni kod isteyin.'],
    ['PIN_RESET_RATE_LIMITED', 'Çok fazla kod istediniz. Lütfen biraz sonra tekrar deneyin.'],
    ['PIN_RESET_UNAVAILABLE', 'PIN sıfırlama şu anda kullanılamıyor.'],
    ['READ_ONLY_SCOPE', 'Alt şirket görüntüleme modunda PIN sıfırlanamaz — alt şirketin kullanıcısıyla giriş yapın.'],
    ['SOMETHING_ELSE', 'İşlem tamamlanamadı. Lütfen tekrar deneyin.'],
    [null, 'İşlem tamamlanamadı. Lütfen tekrar deneyin.'],
  ])('%s → %s', (code, message) => {
    expect(pinResetMessage(code)).toBe(message);
  });
});
