import { Eye, EyeOff } from 'lucide-react';
import { createContext, useContext, useId, useState, type ComponentProps, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Alert, AlertDescription } from './alert';
import { Button } from './button';
import { Spinner } from './spinner';
import { cn } from './utils';

export type AuthMessageTone = 'hint' | 'warning' | 'error';

interface FieldIds {
  controlId: string;
  messageId: string | undefined;
  invalid: boolean;
}

const FieldContext = createContext<FieldIds | null>(null);

/** What a control inside an `AuthField` takes from it: its id, invalid mark and message link. */
function useFieldControl(props: { id?: string; 'aria-invalid'?: ComponentProps<'input'>['aria-invalid']; 'aria-describedby'?: string }) {
  const field = useContext(FieldContext);
  if (!field) return {};
  const describedBy = [props['aria-describedby'], field.messageId].filter(Boolean).join(' ') || undefined;
  return {
    id: props.id ?? field.controlId,
    'aria-invalid': props['aria-invalid'] ?? (field.invalid || undefined),
    'aria-describedby': describedBy,
  };
}

export interface AuthFieldProps extends Omit<ComponentProps<'div'>, 'children'> {
  label: ReactNode;
  /** Shown beside the label (a link such as "forgot password"). */
  aside?: ReactNode;
  message?: ReactNode;
  tone?: AuthMessageTone;
  children: ReactNode;
}

/** A label, its control, an element beside the label and a message under it in one of three tones. */
export function AuthField({ label, aside, message, tone = 'hint', className, children, ...props }: AuthFieldProps) {
  const controlId = useId();
  const messageId = useId();
  const hasMessage = message !== undefined && message !== null && message !== '' && message !== false;
  const ids: FieldIds = { controlId, messageId: hasMessage ? messageId : undefined, invalid: hasMessage && tone === 'error' };
  return (
    <div data-slot="auth-field" className={cn('bv-auth-field', className)} {...props}>
      <div className="bv-auth-field-head">
        <label htmlFor={controlId} className="bv-auth-label">
          {label}
        </label>
        {aside}
      </div>
      <FieldContext.Provider value={ids}>{children}</FieldContext.Provider>
      {hasMessage && (
        <p id={messageId} data-slot="auth-message" data-tone={tone} role={tone === 'error' ? 'alert' : undefined} className="bv-auth-message">
          {message}
        </p>
      )}
    </div>
  );
}

export function AuthInput({ className, ...props }: ComponentProps<'input'>) {
  const linked = useFieldControl(props);
  return <input data-slot="input" className={cn('bv-input bv-auth-input', className)} {...props} {...linked} />;
}

export interface AuthPasswordInputProps extends Omit<ComponentProps<'input'>, 'type'> {
  /** Given, the shown state is the caller's (several fields sharing one); else the field's own. */
  shown?: boolean;
  onShownChange?: (shown: boolean) => void;
}

/** A password field with a show/hide button. */
export function AuthPasswordInput({ className, shown: shownProp, onShownChange, ...props }: AuthPasswordInputProps) {
  const { t } = useTranslation();
  const [ownShown, setOwnShown] = useState(false);
  const shown = shownProp ?? ownShown;
  const linked = useFieldControl(props);
  return (
    <div className="bv-auth-password" data-slot="auth-password">
      <input
        data-slot="input"
        type={shown ? 'text' : 'password'}
        className={cn('bv-input bv-auth-input', className)}
        {...props}
        {...linked}
      />
      <Button
        type="button"
        variant="ghost"
        size="icon-sm"
        className="bv-auth-password-toggle"
        aria-label={shown ? t('auth:hidePassword') : t('auth:showPassword')}
        aria-pressed={shown}
        onClick={() => {
          if (shownProp === undefined) setOwnShown(!shown);
          onShownChange?.(!shown);
        }}
      >
        {shown ? <EyeOff aria-hidden /> : <Eye aria-hidden />}
      </Button>
    </div>
  );
}

export function AuthSelect({ className, children, ...props }: ComponentProps<'select'>) {
  const linked = useFieldControl(props);
  return (
    <select data-slot="native-select" className={cn('bv-native-select bv-auth-input', className)} {...props} {...linked}>
      {children}
    </select>
  );
}

/** The full-width submit button; while busy it shows a spinner and takes no more presses. */
export function AuthSubmit({ busy = false, disabled, className, children, ...props }: ComponentProps<'button'> & { busy?: boolean }) {
  return (
    <Button
      type="submit"
      className={cn('bv-auth-submit', className)}
      disabled={busy || disabled}
      aria-busy={busy || undefined}
      {...props}
    >
      {busy && <Spinner />}
      {children}
    </Button>
  );
}

/** The error of a sign-in form, shown only when there is one. */
export function AuthError({ message, className }: { message?: ReactNode; className?: string }) {
  if (message === undefined || message === null || message === '' || message === false) return null;
  return (
    <Alert variant="destructive" className={cn('bv-auth-error', className)}>
      <AlertDescription>{message}</AlertDescription>
    </Alert>
  );
}
