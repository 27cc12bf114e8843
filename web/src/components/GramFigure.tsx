import { AnimatedNumber } from '../ui/animated-number';
import { cn } from '../ui/utils';
import { gram_figure_text } from './gramFigure';

export interface GramFigureProps {
  value: number;
  /** A sign put before the figure ("+", "−"). */
  sign?: string;
  /** "—" when the value is within 0.0005 of zero. */
  dashNearZero?: boolean;
  /** Rolls up to each new value. */
  countUp?: boolean;
  className?: string;
}

/** Gross or fine grams: the value in two decimals followed by "gr". */
export function GramFigure({ value, sign = '', dashNearZero = false, countUp = false, className }: GramFigureProps) {
  const text = gram_figure_text(value, dashNearZero);
  if (text === '—') {
    return (
      <span data-slot="gram-figure" className={cn('bv-gram-figure', className)}>
        —
      </span>
    );
  }
  return (
    <span data-slot="gram-figure" className={cn('bv-gram-figure', className)}>
      {countUp ? (
        <AnimatedNumber value={value} countUp prefix={sign || undefined} suffix=" gr" format={{ minimumFractionDigits: 2, maximumFractionDigits: 2 }} />
      ) : (
        `${sign}${text} gr`
      )}
    </span>
  );
}
