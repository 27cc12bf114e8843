import { CircleCheck, CircleX, Info, TriangleAlert, X } from 'lucide-react';
import { Toaster as Sonner, toast, type ExternalToast } from 'sonner';

export type ToastOptions = ExternalToast;

const EDGE = (side: 'bottom' | 'right') => `calc(0.75rem + env(safe-area-inset-${side}, 0px))`;

/** The toast area: bottom right, 3 s each, at most three on view, coloured by kind. */
export function Toaster({ theme, closeLabel }: { theme?: 'light' | 'dark'; closeLabel: string }) {
  return (
    <Sonner
      className="bv-toaster"
      position="bottom-right"
      theme={theme}
      closeButton
      richColors
      expand={false}
      duration={3000}
      visibleToasts={3}
      offset={{ bottom: EDGE('bottom'), right: EDGE('right') }}
      mobileOffset={{ bottom: EDGE('bottom'), right: EDGE('right') }}
      toastOptions={{ closeButtonAriaLabel: closeLabel }}
      icons={{
        success: <CircleCheck aria-hidden />,
        error: <CircleX aria-hidden />,
        warning: <TriangleAlert aria-hidden />,
        info: <Info aria-hidden />,
        close: <X aria-hidden />,
      }}
    />
  );
}

/** A toast of kind "success", "error" or "warning"; any other kind is shown as information. */
export function show_toast(kind: string, text: string, options?: ToastOptions): string | number {
  switch (kind) {
    case 'success':
      return toast.success(text, options);
    case 'error':
      return toast.error(text, options);
    case 'warning':
      return toast.warning(text, options);
    default:
      return toast.info(text, options);
  }
}

// A failed request reaches a screen both through the hook's state and through the rejected call;
// one failure gives one toast whichever of them reports it, and however often.
const reported = new WeakSet<object>();

/**
 * An error toast: a text error as it is; any other error value with `text` (the caller's words
 * for it), once however often the same value is reported.
 */
export function show_error_toast(error: string): string | number;
export function show_error_toast(error: unknown, text: string, options?: ToastOptions): string | number | null;
export function show_error_toast(error: unknown, text?: string, options?: ToastOptions): string | number | null {
  if (typeof error === 'string') return show_toast('error', error, options);
  if (typeof error === 'object' && error !== null) {
    if (reported.has(error)) return null;
    reported.add(error);
  }
  return show_toast('error', text ?? '', options);
}
