import type { ComponentProps } from 'react';
import { useKitTexts } from './texts';
import { cn } from './utils';

const LEAVES = [0, 1, 2, 3, 4, 5, 6, 7];

/** Eight leaves 45° apart; each starts its fade 100 ms earlier than the one before. */
export function Spinner({ className, ...props }: ComponentProps<'span'>) {
  const { loading } = useKitTexts();
  return (
    <span data-slot="spinner" role="status" aria-label={loading} className={cn('bv-spinner', className)} {...props}>
      {LEAVES.map((i) => (
        <span
          key={i}
          className="bv-spinner-leaf"
          style={{ transform: `rotate(${i * 45}deg)`, animationDelay: `${-i * 100}ms` }}
        />
      ))}
    </span>
  );
}
