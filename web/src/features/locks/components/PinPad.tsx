import { Delete } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PIN_LENGTH, appendPinDigit } from '../../../domain/pin';
import { Button } from '../../../ui/button';
import { pad_key } from '../rules/pinKeys';

export interface PinPadProps {
  onComplete: (pin: string) => void;
  error: string | null;
  busy: boolean;
  /** A change empties the entry. */
  clearCounter: number;
}

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

/** Four dots, an error line and a keypad; digits also come from the keyboard while it is shown. */
export function PinPad({ onComplete, error, busy, clearCounter }: PinPadProps) {
  const { t } = useTranslation();
  const [entry, setEntry] = useState('');
  const [shown, setShown] = useState({ clearCounter, error });
  // A new error or a new clear counter empties the entry (state adjusted while rendering).
  if (shown.clearCounter !== clearCounter || shown.error !== error) {
    setShown({ clearCounter, error });
    setEntry('');
  }
  const latest = useRef({ entry, busy, onComplete });
  // Updated before the browser can deliver the next key: a passive effect may run after a fast
  // typist's first digit of the next try, which would then be refused as still busy.
  useLayoutEffect(() => {
    latest.current = { entry, busy, onComplete };
  });

  const press = useCallback((digit: string) => {
    const { entry: current, busy: refusing, onComplete: complete } = latest.current;
    if (refusing) return;
    const next = appendPinDigit(current, digit);
    if (next.entry === current) return;
    latest.current.entry = next.entry;
    setEntry(next.entry);
    if (next.complete) complete(next.entry);
  }, []);
  const remove = useCallback(() => {
    const { entry: current, busy: refusing } = latest.current;
    if (refusing || current === '') return;
    latest.current.entry = current.slice(0, -1);
    setEntry(latest.current.entry);
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const k = pad_key(e);
      if (!k) return;
      e.preventDefault();
      if (k === 'delete') remove();
      else press(k.digit);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [press, remove]);

  return (
    <div data-slot="pin-pad" className="bv-pin-pad" data-busy={busy || undefined}>
      <div className="bv-pin-dots" data-error={error ? 'true' : undefined} key={`${clearCounter}:${error ?? ''}`} aria-hidden>
        {Array.from({ length: PIN_LENGTH }, (_, i) => (
          <span key={i} className="bv-pin-dot" data-filled={i < entry.length || undefined} />
        ))}
      </div>
      <p className="bv-pin-error" role="alert">
        {error}
      </p>
      <div className="bv-pin-keys">
        {DIGITS.map((d) => (
          <Button key={d} type="button" variant="outline" disabled={busy} onClick={() => press(d)}>
            {d}
          </Button>
        ))}
        <span />
        <Button type="button" variant="outline" disabled={busy} onClick={() => press('0')}>
          0
        </Button>
        <Button type="button" variant="ghost" disabled={busy || entry === ''} onClick={remove}>
          <Delete aria-hidden />
          {t('common:delete')}
        </Button>
      </div>
    </div>
  );
}
