import type { ComponentProps } from 'react';
import { cn } from './utils';

/** A key hint; shown on wide screens only. */
export function Kbd({ className, ...props }: ComponentProps<'kbd'>) {
  return <kbd data-slot="kbd" className={cn('bv-kbd', className)} {...props} />;
}

export function KbdGroup({ className, ...props }: ComponentProps<'kbd'>) {
  return <kbd data-slot="kbd-group" className={cn('bv-kbd-group', className)} {...props} />;
}
