import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PinMode } from '../../../domain/pin';
import { errorCodeOf } from '../../../domain/serviceErrors';
import { useAppSelector } from '../../../store/hooks';
import { selectReadOnlyScope } from '../../../store/slices/auth';
import {
  useRequestBalancePinResetMutation, useSetBalancePinMutation, useVerifyBalancePinMutation, useVerifyBalancePinResetCodeMutation,
} from '../../company';
import {
  IDLE_RESET, can_offer_reset, code_to_send, complete_entry, refuses_input, reset_code_failed, reset_requested, save_failed,
  start_flow, step_texts, verify_answered, type Message, type PinFlowState, type ResetState,
} from '../rules/pinFlow';

export interface PinFlow {
  title: string;
  subtitle: string;
  error: string | null;
  busy: boolean;
  clearCounter: number;
  onComplete: (pin: string) => void;
  reset: {
    canOffer: boolean;
    stage: ResetState['stage'];
    busy: boolean;
    error: string | null;
    notice: string | null;
    start: () => void;
    cancel: () => void;
    resend: () => void;
    submitCode: (code: string) => void;
  };
}

/** Drives the PIN pad and the reset controls while `open`; `onSuccess` when the flow is done. */
export function usePinFlow(mode: PinMode, onSuccess: () => void, open: boolean): PinFlow {
  const { t } = useTranslation();
  const readOnly = useAppSelector(selectReadOnlyScope);
  const [verifyPin, verifying] = useVerifyBalancePinMutation();
  const [savePin, saving] = useSetBalancePinMutation();
  const [requestReset] = useRequestBalancePinResetMutation();
  const [verifyCode] = useVerifyBalancePinResetCodeMutation();
  const [flow, setFlow] = useState<PinFlowState>(() => start_flow(mode, 0));
  const [reset, setReset] = useState<ResetState>(IDLE_RESET);

  // Each opening forgets a ticket and the reset's state, and starts the flow afresh; so does a
  // change of mode.
  useEffect(() => {
    if (!open) return;
    setReset(IDLE_RESET);
    setFlow((f) => start_flow(mode, f.clear));
  }, [open, mode]);

  const onComplete = useCallback(
    (pin: string) => {
      const { state, effect } = complete_entry(flow, pin);
      setFlow(state);
      if (effect.kind === 'verify') {
        verifyPin({ pin: effect.pin })
          .unwrap()
          .then(
            (answer) => {
              const r = verify_answered(state, { valid: answer.valid === true });
              setFlow(r.state);
              if (r.success) onSuccess();
            },
            (error: unknown) => setFlow(verify_answered(state, { failed: errorCodeOf(error) }).state),
          );
      } else if (effect.kind === 'save') {
        savePin(effect.body)
          .unwrap()
          .then(onSuccess, (error: unknown) => setFlow(save_failed(state, errorCodeOf(error), mode)));
      }
    },
    [flow, verifyPin, savePin, onSuccess, mode],
  );

  const ask = useCallback(() => {
    setReset((r) => ({ ...r, stage: 'code', busy: true, error: null, notice: null }));
    requestReset()
      .unwrap()
      .then(
        () => setReset((r) => reset_requested(r, undefined)),
        (error: unknown) => setReset((r) => reset_requested(r, errorCodeOf(error))),
      );
  }, [requestReset]);

  const submitCode = useCallback(
    (typed: string) => {
      const checked = code_to_send(typed);
      if ('error' in checked) {
        setReset((r) => ({ ...r, error: checked.error }));
        return;
      }
      setReset((r) => ({ ...r, busy: true, error: null }));
      verifyCode({ code: checked.code })
        .unwrap()
        .then(
          (answer) => {
            setReset(IDLE_RESET);
            setFlow((f) => start_flow(mode, f.clear, answer.reset_ticket));
          },
          (error: unknown) => setReset((r) => reset_code_failed(r, errorCodeOf(error))),
        );
    },
    [verifyCode, mode],
  );

  const shown = (m: Message | null) => (m === null ? null : 'key' in m ? t(m.key) : m.text);
  const texts = step_texts(flow);
  return {
    title: t(texts.title),
    subtitle: t(texts.subtitle),
    error: shown(flow.error),
    busy: verifying.isLoading || saving.isLoading || refuses_input(flow),
    clearCounter: flow.clear,
    onComplete,
    reset: {
      canOffer: can_offer_reset(flow.mode, readOnly, flow.ticket),
      stage: reset.stage,
      busy: reset.busy,
      error: shown(reset.error),
      notice: shown(reset.notice),
      start: ask,
      cancel: () => {
        setReset(IDLE_RESET);
        setFlow((f) => ({ ...f, error: null, clear: f.clear + 1 }));
      },
      resend: ask,
      submitCode,
    },
  };
}
