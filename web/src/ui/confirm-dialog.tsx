import { CircleHelp, TriangleAlert } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from './button';
import { confirms_on_enter } from './confirmKeys';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from './dialog';
import { Kbd } from './kbd';

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel: ReactNode;
  cancelLabel?: ReactNode;
  onConfirm: () => void;
  busy?: boolean;
  destructive?: boolean;
}

/**
 * Asks before an action. Enter anywhere confirms while it is open and not busy; the caller
 * closes it when the action succeeded, so a failure leaves it open.
 */
export function ConfirmDialog({
  open,
  onOpenChange,
  title,
  description,
  confirmLabel,
  cancelLabel,
  onConfirm,
  busy = false,
  destructive = false,
}: ConfirmDialogProps) {
  const { t } = useTranslation();
  const confirmRef = useRef<HTMLButtonElement>(null);
  const latest = useRef(onConfirm);
  latest.current = onConfirm;

  useEffect(() => {
    if (!open) return;
    // Taken in the capture phase on the window, before any other handler sees the key.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (confirms_on_enter(e, { open, busy })) latest.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [open, busy]);

  return (
    <Dialog open={open} onOpenChange={(next) => (busy && !next ? undefined : onOpenChange(next))}>
      <DialogContent
        data-dialog="confirm"
        data-destructive={destructive ? 'true' : 'false'}
        className="bv-confirm-dialog"
        showCloseButton={false}
        onOpenAutoFocus={(e) => {
          e.preventDefault();
          confirmRef.current?.focus();
        }}
        {...(description === undefined ? { 'aria-describedby': undefined } : {})}
      >
        <DialogHeader className="bv-confirm-header">
          <span className="bv-confirm-icon" aria-hidden>
            {destructive ? <TriangleAlert /> : <CircleHelp />}
          </span>
          <DialogTitle>{title}</DialogTitle>
          {description !== undefined && <DialogDescription>{description}</DialogDescription>}
        </DialogHeader>
        <DialogFooter>
          <Button type="button" variant="cancel" disabled={busy} onClick={() => onOpenChange(false)} data-action="cancel">
            {cancelLabel ?? t('common:cancelAction')}
            <Kbd>Esc</Kbd>
          </Button>
          <Button
            ref={confirmRef}
            type="button"
            variant={destructive ? 'destructive' : 'default'}
            disabled={busy}
            aria-busy={busy || undefined}
            onClick={() => {
              if (!busy) onConfirm();
            }}
            data-action="confirm"
          >
            {busy ? t('common:processing') : confirmLabel}
            {!busy && <Kbd>↵</Kbd>}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
