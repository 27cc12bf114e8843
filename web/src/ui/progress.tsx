import { Progress as ProgressPrimitive } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

/** A bar filled to `value` per cent (0 when absent). */
export function Progress({ className, value, ...props }: ComponentProps<typeof ProgressPrimitive.Root>) {
  const percent = Math.min(100, Math.max(0, value ?? 0));
  return (
    <ProgressPrimitive.Root data-slot="progress" value={percent} className={cn('bv-progress', className)} {...props}>
      <ProgressPrimitive.Indicator
        data-slot="progress-indicator"
        className="bv-progress-indicator"
        style={{ transform: `translateX(-${100 - percent}%)` }}
      />
    </ProgressPrimitive.Root>
  );
}
