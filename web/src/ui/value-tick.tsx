import { useState, type ComponentProps } from 'react';
import { cn } from './utils';

/** A text that replays a short highlight whenever it changes. */
export function ValueTick({ text, className, ...props }: Omit<ComponentProps<'span'>, 'children'> & { text: string }) {
  const [seen, setSeen] = useState({ text, ticks: 0 });
  if (seen.text !== text) setSeen({ text, ticks: seen.ticks + 1 });
  // A new key remounts the element, which restarts its animation.
  return (
    <span
      key={seen.ticks}
      data-slot="value-tick"
      data-ticked={seen.ticks > 0 ? 'true' : undefined}
      className={cn('bv-value-tick', className)}
      {...props}
    >
      {text}
    </span>
  );
}
