import NumberFlow, { type Format } from '@number-flow/react';
import { useEffect, useState } from 'react';
import { animates, parse_animated_text } from './animatedText';
import { cn } from './utils';

export interface AnimatedNumberProps {
  value: number;
  locales?: string;
  format?: Format;
  /** Starts at 0 and rolls to the value 60 ms after mounting. */
  countUp?: boolean;
  prefix?: string;
  suffix?: string;
  className?: string;
}

/** A number in Turkish form whose digits roll to each new value; very large values just change. */
export function AnimatedNumber({ value, locales = 'tr-TR', format, countUp = false, prefix, suffix, className }: AnimatedNumberProps) {
  const moving = animates(value);
  const [started, setStarted] = useState(!countUp || !moving);
  useEffect(() => {
    if (started) return;
    const timer = window.setTimeout(() => setStarted(true), 60);
    return () => window.clearTimeout(timer);
  }, [started]);
  return (
    <NumberFlow
      data-slot="animated-number"
      className={cn('bv-animated-number', className)}
      value={started ? value : 0}
      locales={locales}
      format={format}
      prefix={prefix}
      suffix={suffix}
      animated={moving}
    />
  );
}

/** A formatted Turkish figure shown with rolling digits; any other text as it is. */
export function AnimatedText({ text, className, countUp }: { text: string; className?: string; countUp?: boolean }) {
  const parts = parse_animated_text(text);
  if (!parts) return <span className={className}>{text}</span>;
  return (
    <AnimatedNumber
      className={className}
      value={parts.value}
      countUp={countUp}
      prefix={parts.prefix || undefined}
      suffix={parts.suffix || undefined}
      format={{
        minimumFractionDigits: parts.decimals,
        maximumFractionDigits: parts.decimals,
        // Plain digits stay plain: "1234" is not regrouped to "1.234".
        useGrouping: parts.grouped ? true : parts.value >= 1000 ? false : true,
      }}
    />
  );
}
