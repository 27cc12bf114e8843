import type { ComponentProps } from 'react';
import { cn } from './utils';

/** The thin moving bar over a list that is being fetched again. */
export function BusyBar({ busy, className, ...props }: ComponentProps<'div'> & { busy: boolean }) {
  if (!busy) return null;
  return (
    <div data-slot="busy-bar" role="progressbar" aria-busy="true" className={cn('bv-busy-bar', className)} {...props}>
      <div className="bv-busy-bar-runner" />
    </div>
  );
}

/** The class of content being fetched again: it fades to 55 % after 150 ms. */
export function busy_fade(busy: boolean): string {
  return busy ? 'bv-busy-fade bv-busy-fading' : 'bv-busy-fade';
}
