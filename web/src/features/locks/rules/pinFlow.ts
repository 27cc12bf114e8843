// The balance PIN flow as pure steps: which step asks for what, what a completed entry does, and
// what each answer of the service turns into. The hook runs the requests in between.
import { MAX_WRONG_PINS, PIN_RESET_TICKET_EXPIRED, initialPinStep, pinResetMessage, resetCodeError, type PinMode, type PinStep } from '../../../domain/pin';
import { ERROR_BALANCE_PIN_LOCKED } from '../../../domain/serviceErrors';

/** A translation key, or a text shown as it is in every language. */
export type Message = { key: string } | { text: string };

export const PIN_SAVE_FAILED = 'PIN kaydedilemedi, tekrar deneyin';

export interface PinFlowState {
  mode: PinMode;
  step: PinStep;
  currentPin: string | null;
  newPin: string | null;
  /** Wrong PINs since the flow opened; at five the pad refuses input. */
  wrong: number;
  error: Message | null;
  /** Changes whenever the pad is to be emptied. */
  clear: number;
  /** Held after a right reset code: the flow is then in mode "reset". */
  ticket: string | null;
}

export type PinEffect = { kind: 'verify'; pin: string } | { kind: 'save'; body: SaveBody } | { kind: 'none' };

export interface SaveBody {
  new_pin: string;
  current_pin?: string;
  reset_ticket?: string;
}

/** A fresh flow: on open, on a change of mode, and once a reset ticket arrives. */
export function start_flow(mode: PinMode, clear: number, ticket: string | null = null): PinFlowState {
  const effective: PinMode = ticket ? 'reset' : mode;
  return { mode: effective, step: initialPinStep(effective), currentPin: null, newPin: null, wrong: 0, error: null, clear: clear + 1, ticket };
}

export function refuses_input(state: PinFlowState): boolean {
  return state.wrong >= MAX_WRONG_PINS;
}

/** Title and subtitle keys of the step. */
export function step_texts(state: Pick<PinFlowState, 'mode' | 'step'>): { title: string; subtitle: string } {
  switch (state.step) {
    case 'enter':
      return { title: 'auth:pinEnterTitle', subtitle: 'auth:pinEnter' };
    case 'current':
      return { title: 'auth:pinCurrent', subtitle: 'auth:pinEnterCurrent' };
    case 'new':
      return { title: state.mode === 'create' ? 'auth:pinCreate' : 'auth:pinNew', subtitle: 'settings:setNewPin' };
    case 'confirm':
      return { title: 'auth:pinConfirm', subtitle: 'auth:pinRepeat' };
  }
}

const cleared = (state: PinFlowState, error: Message | null = null): PinFlowState => ({ ...state, error, clear: state.clear + 1 });

/** Four digits were entered. */
export function complete_entry(state: PinFlowState, pin: string): { state: PinFlowState; effect: PinEffect } {
  if (refuses_input(state)) return { state, effect: { kind: 'none' } };
  switch (state.step) {
    case 'enter':
      return { state, effect: { kind: 'verify', pin } };
    case 'current':
      return { state: cleared({ ...state, currentPin: pin, step: 'new' }), effect: { kind: 'none' } };
    case 'new':
      return { state: cleared({ ...state, newPin: pin, step: 'confirm' }), effect: { kind: 'none' } };
    case 'confirm': {
      if (pin !== state.newPin)
        return { state: cleared({ ...state, newPin: null, step: 'new' }, { key: 'errors:pinsDoNotMatch' }), effect: { kind: 'none' } };
      const body: SaveBody = { new_pin: pin };
      if (state.currentPin) body.current_pin = state.currentPin;
      if (state.ticket) body.reset_ticket = state.ticket;
      return { state, effect: { kind: 'save', body } };
    }
  }
}

/** The answer of a PIN check: valid, not valid, or a failed request with its error code. */
export type VerifyOutcome = { valid: boolean } | { failed: string | null };

export function verify_answered(state: PinFlowState, outcome: VerifyOutcome): { state: PinFlowState; success: boolean } {
  if ('valid' in outcome) {
    if (outcome.valid) return { state, success: true };
    const wrong = state.wrong + 1;
    const error = { key: wrong >= MAX_WRONG_PINS ? 'errors:tooManyAttempts' : 'errors:wrongPin' };
    return { state: cleared({ ...state, wrong }, error), success: false };
  }
  if (outcome.failed === ERROR_BALANCE_PIN_LOCKED)
    return { state: cleared({ ...state, wrong: MAX_WRONG_PINS }, { key: 'errors:tooManyAttempts' }), success: false };
  return { state: cleared(state, { key: 'errors:pinVerifyFailed' }), success: false };
}

/**
 * A failed save, by the answer's error code. A refused ticket is forgotten: the flow goes back to
 * the mode it was opened in (`opened`), saying why.
 */
export function save_failed(state: PinFlowState, code: string | null, opened: PinMode): PinFlowState {
  if (code === 'WRONG_CURRENT_PIN') return { ...start_flow('change', state.clear), error: { key: 'errors:currentPinWrong' } };
  if (code === 'CURRENT_PIN_REQUIRED' && state.ticket) return { ...start_flow(opened, state.clear), error: { text: PIN_RESET_TICKET_EXPIRED } };
  return cleared(state, { text: PIN_SAVE_FAILED });
}

// The reset by e-mailed code.

export interface ResetState {
  stage: 'idle' | 'code';
  busy: boolean;
  error: Message | null;
  /** Null while a code is on its way. */
  notice: Message | null;
}

export const IDLE_RESET: ResetState = { stage: 'idle', busy: false, error: null, notice: null };

/** Only when entering or changing, outside a branch's read-only view, and without a ticket. */
export function can_offer_reset(mode: PinMode, readOnlyScope: boolean, ticket: string | null): boolean {
  return (mode === 'enter' || mode === 'change') && !readOnlyScope && ticket === null;
}

export function reset_requested(state: ResetState, failed: string | null | undefined): ResetState {
  if (failed !== undefined) return { ...state, busy: false, error: { text: pinResetMessage(failed) } };
  return { ...state, busy: false, notice: { key: 'auth:pinResetCodeSent' } };
}

/** A typed code that may be sent, or the reason it may not. */
export function code_to_send(code: string): { code: string } | { error: Message } {
  const refused = resetCodeError(code);
  return refused ? { error: { key: refused.key } } : { code: code.trim() };
}

export function reset_code_failed(state: ResetState, code: string | null): ResetState {
  return { ...state, busy: false, error: { text: pinResetMessage(code) } };
}
