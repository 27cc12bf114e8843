import { describe, expect, it } from 'vitest';
import type { PinMode } from '../../../domain/pin';
import {
  can_offer_reset, code_to_send, complete_entry, refuses_input, reset_code_failed, reset_requested, save_failed, start_flow,
  step_texts, verify_answered, IDLE_RESET, PIN_SAVE_FAILED, type PinEffect, type PinFlowState, type VerifyOutcome,
} from './pinFlow';

// One action of the user or answer of the service, and what the flow shows afterwards.
type Action = { type: string; pin: string } | { answer: VerifyOutcome } | { saveFailed: string | null };
interface Seen {
  step: string;
  error?: string | null;
  effect?: PinEffect['kind'];
  saved?: Record<string, string>;
  success?: boolean;
  refuses?: boolean;
}

function play(mode: PinMode, actions: Action[], ticket: string | null = null): Seen[] {
  let state: PinFlowState = start_flow(mode, 0, ticket);
  const seen: Seen[] = [];
  for (const a of actions) {
    const before = state.clear;
    const shownBefore = state.error;
    let row: Seen;
    if ('pin' in a) {
      const r = complete_entry(state, a.pin);
      state = r.state;
      row = { step: state.step, effect: r.effect.kind };
      if (r.effect.kind === 'save') row.saved = { ...r.effect.body };
    } else if ('answer' in a) {
      const r = verify_answered(state, a.answer);
      state = r.state;
      row = { step: state.step, success: r.success };
    } else {
      state = save_failed(state, a.saveFailed, mode);
      row = { step: state.step };
    }
    const e = state.error;
    row.error = e ? ('key' in e ? e.key : e.text) : null;
    row.refuses = refuses_input(state);
    // A newly shown error empties the pad.
    if (e && e !== shownBefore) expect(state.clear).toBeGreaterThan(before);
    seen.push(row);
  }
  return seen;
}

const pin = (p: string): Action => ({ type: 'pin', pin: p });

describe('PIN flow sequences', () => {
  it('create: a mismatch goes back to the new PIN, a match saves it', () => {
    expect(play('create', [pin('1234'), pin('4321'), pin('1111'), pin('1111')])).toEqual([
      { step: 'confirm', effect: 'none', error: null, refuses: false },
      { step: 'new', effect: 'none', error: 'errors:pinsDoNotMatch', refuses: false },
      { step: 'confirm', effect: 'none', error: null, refuses: false },
      { step: 'confirm', effect: 'save', saved: { new_pin: '1111' }, error: null, refuses: false },
    ]);
  });

  it('change: sends the current PIN; a wrong one restarts at the current step', () => {
    expect(play('change', [pin('1234'), pin('5678'), pin('5678'), { saveFailed: 'WRONG_CURRENT_PIN' }])).toEqual([
      { step: 'new', effect: 'none', error: null, refuses: false },
      { step: 'confirm', effect: 'none', error: null, refuses: false },
      { step: 'confirm', effect: 'save', saved: { new_pin: '5678', current_pin: '1234' }, error: null, refuses: false },
      { step: 'current', error: 'errors:currentPinWrong', refuses: false },
    ]);
  });

  it('reset: starts at the new PIN and saves with the ticket; a refused ticket is forgotten', () => {
    const seen = play('enter', [pin('2222'), pin('2222'), { saveFailed: 'CURRENT_PIN_REQUIRED' }, { saveFailed: 'CURRENT_PIN_REQUIRED' }], 'T-1');
    expect(seen.map((s) => [s.step, s.saved ?? null, s.error])).toEqual([
      ['confirm', null, null],
      ['confirm', { new_pin: '2222', reset_ticket: 'T-1' }, null],
      // Back to entering the PIN the dialog was opened for.
      ['enter', null, 'Sıfırlama süresi doldu. Yeniden kod isteyin.'],
      // Without a ticket the same code is just a failed save.
      ['enter', null, PIN_SAVE_FAILED],
    ]);
  });

  it('enter: wrong answers count to five and then the pad refuses', () => {
    const wrong: Action[] = [pin('0000'), { answer: { valid: false } }];
    const seen = play('enter', [...wrong, ...wrong, ...wrong, ...wrong, ...wrong, pin('1234')]);
    expect(seen.filter((s) => 'success' in s).map((s) => [s.error, s.refuses])).toEqual([
      ['errors:wrongPin', false],
      ['errors:wrongPin', false],
      ['errors:wrongPin', false],
      ['errors:wrongPin', false],
      ['errors:tooManyAttempts', true],
    ]);
    expect(seen.at(-1)).toMatchObject({ effect: 'none', refuses: true });
  });

  it.each<[string, VerifyOutcome, string | null, boolean, boolean]>([
    ['right PIN', { valid: true }, null, true, false],
    ['service lock', { failed: 'BALANCE_PIN_LOCKED' }, 'errors:tooManyAttempts', false, true],
    ['other failure', { failed: 'INTERNAL_ERROR' }, 'errors:pinVerifyFailed', false, false],
    ['no answer at all', { failed: null }, 'errors:pinVerifyFailed', false, false],
  ])('enter: %s', (_name, answer, error, success, refuses) => {
    expect(play('enter', [pin('1234'), { answer }])[1]).toEqual({ step: 'enter', error, success, refuses });
  });

  it('any other save failure keeps the step and says so', () => {
    expect(play('create', [pin('1234'), pin('1234'), { saveFailed: 'INTERNAL_ERROR' }])[2]).toEqual({ step: 'confirm', error: PIN_SAVE_FAILED, refuses: false });
  });
});

describe('step texts', () => {
  it.each<[PinMode, string, string, string]>([
    ['enter', 'enter', 'auth:pinEnterTitle', 'auth:pinEnter'],
    ['change', 'current', 'auth:pinCurrent', 'auth:pinEnterCurrent'],
    ['create', 'new', 'auth:pinCreate', 'settings:setNewPin'],
    ['change', 'new', 'auth:pinNew', 'settings:setNewPin'],
    ['reset', 'new', 'auth:pinNew', 'settings:setNewPin'],
    ['create', 'confirm', 'auth:pinConfirm', 'auth:pinRepeat'],
  ])('%s at %s', (mode, step, title, subtitle) => {
    expect(step_texts({ mode, step: step as never })).toEqual({ title, subtitle });
  });
});

describe('reset by code', () => {
  it.each<[PinMode, boolean, string | null, boolean]>([
    ['enter', false, null, true],
    ['change', false, null, true],
    ['create', false, null, false],
    ['reset', false, null, false],
    ['enter', true, null, false],
    ['enter', false, 'T', false],
  ])('offered in mode %s, branch %s, ticket %s: %s', (mode, branch, ticket, offered) => {
    expect(can_offer_reset(mode, branch, ticket)).toBe(offered);
  });

  it.each([
    [' 123456 ', { code: '123456' }],
    ['12345', { error: { key: 'auth:pinResetCodeLength' } }],
    ['12a456', { error: { key: 'auth:pinResetCodeLength' } }],
  ])('code %j', (typed, result) => expect(code_to_send(typed)).toEqual(result));

  it.each([
    ['PIN_RESET_RATE_LIMITED', 'Çok fazla kod istediniz. Lütfen biraz sonra tekrar deneyin.'],
    ['READ_ONLY_SCOPE', 'Alt şirket görüntüleme modunda PIN sıfırlanamaz — alt şirketin kullanıcısıyla giriş yapın.'],
    ['PIN_RESET_CODE_EXHAUSTED', 'Bu kod artık geçersiz. Yeni kod isteyin.'],
    [null, 'İşlem tamamlanamadı. Lütfen tekrar deneyin.'],
  ])('a failure with %s reads %j', (code, text) => {
    const busy = { ...IDLE_RESET, stage: 'code' as const, busy: true };
    expect(reset_requested(busy, code)).toEqual({ ...busy, busy: false, error: { text } });
    expect(reset_code_failed(busy, code)).toEqual({ ...busy, busy: false, error: { text } });
  });

  it('a sent code shows the notice', () => {
    expect(reset_requested({ ...IDLE_RESET, stage: 'code', busy: true }, undefined).notice).toEqual({ key: 'auth:pinResetCodeSent' });
  });
});
