import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface ModalProps {
  open: boolean;
  /** Asked when the user presses Escape or clicks outside; leave it out for a modal that stays. */
  onDismiss?: () => void;
  title: ReactNode;
  children: ReactNode;
  className?: string;
  slot: string;
}

/** A modal dialog over the whole window; the application under it is inert while it is open. */
export function Modal({ open, onDismiss, title, children, className, slot }: ModalProps) {
  const titleId = useId();
  const card = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    card.current?.focus();
    const app = document.getElementById('root');
    app?.setAttribute('inert', '');
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      onDismiss?.();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      app?.removeAttribute('inert');
    };
  }, [open, onDismiss]);

  if (!open) return null;
  return createPortal(
    <div className="bv-modal-overlay" onMouseDown={(e) => e.target === e.currentTarget && onDismiss?.()}>
      <div
        ref={card}
        data-slot={slot}
        className={['bv-modal', className].filter(Boolean).join(' ')}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <h2 id={titleId} className="bv-modal-title">
          {title}
        </h2>
        {children}
      </div>
    </div>,
    document.body,
  );
}
