import { useLayoutEffect, useRef, useState, type ChangeEvent, type FocusEvent } from 'react';
import { caret_after, settled_text, typed_number, type NumberTextRules } from './numberText';

export interface NumberTextOptions extends NumberTextRules {
  alwaysShowDecimals: boolean;
  /** A limit on the typed figure; a keystroke that breaks it is refused. */
  isAllowed?: (value: number | null) => boolean;
}

/** The text state of a number field in Turkish notation, kept in step with its figure. */
export function useNumberText(
  value: number | null | undefined,
  onValueChange: (value: number | null) => void,
  options: NumberTextOptions,
  handlers: { onChange?: (e: ChangeEvent<HTMLInputElement>) => void; onBlur?: (e: FocusEvent<HTMLInputElement>) => void } = {},
) {
  const ref = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(() => settled_text(value, options));
  const typedValue = useRef<number | null | undefined>(value);
  const caret = useRef<number | null>(null);

  // A figure set from outside (not the one just typed) replaces the text.
  if ((value ?? null) !== (typedValue.current ?? null)) {
    typedValue.current = value;
    const next = settled_text(value, options);
    if (next !== text) setText(next);
  }

  useLayoutEffect(() => {
    if (caret.current !== null && ref.current && document.activeElement === ref.current) {
      ref.current.setSelectionRange(caret.current, caret.current);
    }
    caret.current = null;
  });

  const onChange = (e: ChangeEvent<HTMLInputElement>) => {
    const input = e.target;
    const typed = typed_number(input.value, options);
    if (!typed || (options.isAllowed && !options.isAllowed(typed.value))) {
      // Refused: the text stays, and so does the caret where the keystroke found it.
      const at = Math.max(0, (input.selectionStart ?? input.value.length) - (input.value.length - text.length));
      input.value = text;
      input.setSelectionRange(at, at);
      return;
    }
    caret.current = caret_after(input.value, input.selectionStart ?? input.value.length, typed.text, options);
    setText(typed.text);
    typedValue.current = typed.value;
    if ((typed.value ?? null) !== (value ?? null)) onValueChange(typed.value);
    handlers.onChange?.(e);
  };

  const onBlur = (e: FocusEvent<HTMLInputElement>) => {
    setText(settled_text(typedValue.current, options));
    handlers.onBlur?.(e);
  };

  return { ref, value: text, onChange, onBlur };
}
