import type { ComponentProps, MouseEvent } from 'react';
import { cn } from './utils';

/** A field with add-ons; the group shows the invalid state of its control (`aria-invalid`). */
export function InputGroup({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="input-group" role="group" className={cn('bv-input-group', className)} {...props} />;
}

export type InputGroupAlign = 'inline-start' | 'inline-end' | 'block-start' | 'block-end';

export function InputGroupAddon({
  className,
  align = 'inline-start',
  onMouseDown,
  ...props
}: ComponentProps<'div'> & { align?: InputGroupAlign }) {
  return (
    <div
      data-slot="input-group-addon"
      data-align={align}
      className={cn('bv-input-group-addon', className)}
      // A press on the add-on puts the caret in the field, unless it hit a control of its own.
      onMouseDown={(e: MouseEvent<HTMLDivElement>) => {
        onMouseDown?.(e);
        if (e.defaultPrevented || (e.target as HTMLElement).closest('button, a, input, select, textarea')) return;
        const control = e.currentTarget.parentElement?.querySelector<HTMLElement>('[data-slot="input-group-control"]');
        if (control) {
          e.preventDefault();
          control.focus();
        }
      }}
      {...props}
    />
  );
}

export function InputGroupControl({ className, type = 'text', ...props }: ComponentProps<'input'>) {
  return <input data-slot="input-group-control" type={type} className={cn('bv-input-group-control', className)} {...props} />;
}
