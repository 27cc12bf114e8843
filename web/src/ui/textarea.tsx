import { useCallback, useLayoutEffect, useRef, type ComponentProps } from 'react';
import { cn } from './utils';

/** A text area that grows with its content (at least 4 rem high). */
export function TextArea({ className, onInput, value, ref, ...props }: ComponentProps<'textarea'>) {
  const own = useRef<HTMLTextAreaElement | null>(null);
  const fit = useCallback(() => {
    const el = own.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  }, []);
  useLayoutEffect(fit, [fit, value]);
  const setRef = useCallback(
    (el: HTMLTextAreaElement | null) => {
      own.current = el;
      if (typeof ref === 'function') ref(el);
      else if (ref) ref.current = el;
    },
    [ref],
  );
  return (
    <textarea
      data-slot="textarea"
      ref={setRef}
      value={value}
      className={cn('bv-textarea', className)}
      onInput={(e) => {
        fit();
        onInput?.(e);
      }}
      {...props}
    />
  );
}
