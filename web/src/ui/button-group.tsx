import type { ComponentProps } from 'react';
import { cn } from './utils';

export function ButtonGroup({
  className,
  orientation = 'horizontal',
  ...props
}: ComponentProps<'div'> & { orientation?: 'horizontal' | 'vertical' }) {
  return <div data-slot="button-group" data-orientation={orientation} role="group" className={cn('bv-button-group', className)} {...props} />;
}
