import type { ComponentProps } from 'react';
import { cn } from './utils';

/** A plain field; an invalid value shows through `aria-invalid`. */
export function TextInput({ className, type = 'text', ...props }: ComponentProps<'input'>) {
  return <input data-slot="input" type={type} className={cn('bv-input', className)} {...props} />;
}
