import { type Label, label } from './translationKeys';

export const PIN_LENGTH = 4;
export const MAX_WRONG_PINS = 5;

/** Adds a keypad digit; the entry completes by itself with the fourth digit. */
export function appendPinDigit(entry: string, digit: string): { entry: string; complete: boolean } {
  if (!/^\d$/.test(digit) || entry.length >= PIN_LENGTH) return { entry, complete: entry.length === PIN_LENGTH };
  const next = entry + digit;
  return { entry: next, complete: next.length === PIN_LENGTH };
}

export type PinMode = 'enter' | 'change' | 'create' | 'reset';
export type PinStep = 'enter' | 'current' | 'new' | 'confirm';

export interface PinDialogState {
  mode: PinMode;
  step: PinStep;
  currentPin: string | null;
  newPin: string | null;
  wrongAttempts: number;
}

export function initialPinStep(mode: PinMode): PinStep {
  if (mode === 'enter') return 'enter';
  if (mode === 'change') return 'current';
  return 'new';
}

export function initialPinDialog(mode: PinMode): PinDialogState {
  return { mode, step: initialPinStep(mode), currentPin: null, newPin: null, wrongAttempts: 0 };
}

export type PinEffect =
  | { kind: 'verify'; pin: string }
  | { kind: 'submit'; newPin: string; currentPin: string | null }
  | { kind: 'mismatch'; message: Label }
  | { kind: 'refused'; message: Label }
  | { kind: 'none' };

export function pinAttemptsExhausted(state: PinDialogState): boolean {
  return state.wrongAttempts >= MAX_WRONG_PINS;
}

/** What a completed four-digit entry does at the dialog's current step. */
export function completePinEntry(state: PinDialogState, pin: string): { state: PinDialogState; effect: PinEffect } {
  if (pinAttemptsExhausted(state)) return { state, effect: { kind: 'refused', message: label('errors:tooManyAttempts') } };
  if (!/^\d{4}$/.test(pin)) return { state, effect: { kind: 'none' } };
  switch (state.step) {
    case 'enter':
      return { state, effect: { kind: 'verify', pin } };
    case 'current':
      return { state: { ...state, currentPin: pin, step: 'new' }, effect: { kind: 'none' } };
    case 'new':
      return { state: { ...state, newPin: pin, step: 'confirm' }, effect: { kind: 'none' } };
    case 'confirm':
      if (pin === state.newPin) {
        return { state, effect: { kind: 'submit', newPin: pin, currentPin: state.currentPin } };
      }
      return {
        state: { ...state, newPin: null, step: 'new' },
        effect: { kind: 'mismatch', message: label('errors:pinsDoNotMatch') },
      };
  }
}

/**
 * The service turned a PIN down. `BALANCE_PIN_LOCKED` counts as too many attempts at once.
 * Returns the new state and the message to show.
 */
export function pinRejected(state: PinDialogState, errorCode?: string | null): { state: PinDialogState; message: Label } {
  const wrongAttempts = errorCode === 'BALANCE_PIN_LOCKED' ? MAX_WRONG_PINS : state.wrongAttempts + 1;
  const next = { ...state, wrongAttempts };
  return {
    state: next,
    message: label(pinAttemptsExhausted(next) ? 'errors:tooManyAttempts' : 'errors:wrongPin'),
  };
}

/** A reset code (PIN or password reset): exactly six digits once trimmed. */
export function resetCodeError(code: string): Label | null {
  return /^\d{6}$/.test(code.trim()) ? null : label('auth:pinResetCodeLength');
}

const PIN_RESET_MESSAGES: Readonly<Record<string, string>> = {
  PIN_RESET_CODE_INVALID: 'Kod hatalı. Kalan deneme hakkınız var.',
  PIN_RESET_CODE_EXHAUSTED: 'Bu kod artık geçersiz. Yeni kod isteyin.',
  PIN_RESET_CODE_EXPIRED: 'Kodun süresi doldu. Yeni kod isteyin.',
  PIN_RESET_RATE_LIMITED: 'Çok fazla kod istediniz. Lütfen biraz sonra tekrar deneyin.',
  PIN_RESET_UNAVAILABLE: 'PIN sıfırlama şu anda kullanılamıyor.',
  READ_ONLY_SCOPE: 'Alt şirket görüntüleme modunda PIN sıfırlanamaz — alt şirketin kullanıcısıyla giriş yapın.',
};

export const PIN_RESET_GENERIC_ERROR = 'İşlem tamamlanamadı. Lütfen tekrar deneyin.';
export const PIN_RESET_TICKET_EXPIRED = 'Sıfırlama süresi doldu. Yeniden kod isteyin.';

/** The message of a failed PIN reset step by the service's error code. */
export function pinResetMessage(errorCode: string | null | undefined): string {
  return (errorCode && PIN_RESET_MESSAGES[errorCode]) || PIN_RESET_GENERIC_ERROR;
}
