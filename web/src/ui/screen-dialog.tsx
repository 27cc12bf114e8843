import type { ComponentProps, ReactNode } from 'react';
import { Dialog as DialogPrimitive } from 'radix-ui';
import { Dialog, DialogCornerClose, DialogDescription, DialogOverlay, DialogPortal, DialogTitle } from './dialog';
import { cn } from './utils';

export type ScreenDialogLayout = 'panel' | 'full' | 'sheet';

/** Centred panel by default; forced full screen; or, full screen and compact, a sheet from the bottom. */
export function screen_dialog_layout(fullScreen: boolean, compact: boolean): ScreenDialogLayout {
  if (!fullScreen) return 'panel';
  return compact ? 'sheet' : 'full';
}

export interface ScreenDialogProps extends Omit<ComponentProps<typeof DialogPrimitive.Content>, 'title'> {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  footer?: ReactNode;
  fullScreen?: boolean;
  compact?: boolean;
  showCloseButton?: boolean;
  children?: ReactNode;
}

/**
 * The form dialog of the screens: header, scrolling body, footer. It never closes itself when
 * its form is sent; the caller closes it on success, so a failure leaves the input in place.
 */
export function ScreenDialog({
  open,
  onOpenChange,
  title,
  description,
  footer,
  fullScreen = false,
  compact = false,
  showCloseButton = true,
  className,
  children,
  ...props
}: ScreenDialogProps) {
  const layout = screen_dialog_layout(fullScreen, compact);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogPortal>
        <DialogOverlay data-layout={layout} />
        <DialogPrimitive.Content
          className={cn('bv-screen-dialog', className)}
          data-layout={layout}
          {...(description === undefined ? { 'aria-describedby': undefined } : {})}
          {...props}
          data-slot="dialog-content"
        >
          <div data-slot="dialog-header" className="bv-dialog-header bv-screen-dialog-header">
            <DialogTitle>{title}</DialogTitle>
            {description !== undefined && <DialogDescription>{description}</DialogDescription>}
          </div>
          <div data-slot="dialog-body" className="bv-screen-dialog-body">
            {children}
          </div>
          {footer !== undefined && (
            <div data-slot="dialog-footer" className="bv-dialog-footer bv-screen-dialog-footer">
              {footer}
            </div>
          )}
          {showCloseButton && <DialogCornerClose />}
        </DialogPrimitive.Content>
      </DialogPortal>
    </Dialog>
  );
}
