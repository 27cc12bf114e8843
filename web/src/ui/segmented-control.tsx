import { useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent, type ReactNode } from 'react';
import { equal_indicator, segment_key, type SegmentActivation } from './indicator';
import { cn } from './utils';

export interface SegmentOption<V extends string> {
  value: V;
  label: ReactNode;
  icon?: ReactNode;
  detail?: ReactNode;
  tour?: string;
}

export type SegmentWidth = 'equal' | 'full' | 'content';

export interface SegmentedControlProps<V extends string> {
  label: string;
  options: readonly SegmentOption<V>[];
  value: V | null;
  onChange: (value: V) => void;
  width?: SegmentWidth;
  activation?: SegmentActivation;
  className?: string;
}

interface Measured {
  left: number;
  width: number;
}

/** A row of segments with one chosen; an indicator slides under the chosen segment. */
export function SegmentedControl<V extends string>({
  label,
  options,
  value,
  onChange,
  width = 'equal',
  activation = 'auto',
  className,
}: SegmentedControlProps<V>) {
  const root = useRef<HTMLDivElement>(null);
  const selected = options.findIndex((o) => o.value === value);
  const [focused, setFocused] = useState(-1);
  const [measured, setMeasured] = useState<Measured | null>(null);

  // By content, the indicator takes the chosen segment's own place and follows its size.
  useLayoutEffect(() => {
    if (width !== 'content' || selected < 0) {
      setMeasured(null);
      return;
    }
    const el = root.current?.querySelectorAll<HTMLElement>('[data-slot="segmented-item"]')[selected];
    if (!el) return;
    const measure = () => setMeasured({ left: el.offsetLeft, width: el.offsetWidth });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    if (root.current) observer.observe(root.current);
    return () => observer.disconnect();
  }, [width, selected, options]);

  let indicatorStyle: CSSProperties | undefined;
  if (selected >= 0) {
    if (width === 'content') {
      indicatorStyle = measured ? { width: `${measured.width}px`, transform: `translateX(${measured.left}px)` } : { opacity: 0 };
    } else {
      const ind = equal_indicator(selected, options.length);
      indicatorStyle = { width: `${ind.widthPercent}%`, left: `${ind.offsetPercent}%` };
    }
  }

  const tabStop = selected >= 0 ? selected : 0;
  const focusItem = (i: number) => root.current?.querySelectorAll<HTMLElement>('[data-slot="segmented-item"]')[i]?.focus();

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, i: number) => {
    const result = segment_key(e.key, i, options.length, activation);
    if (!result) return;
    e.preventDefault();
    if (result.focus !== i) focusItem(result.focus);
    if (result.select) onChange(options[result.focus]!.value);
  };

  return (
    <div
      ref={root}
      data-slot="segmented-control"
      data-width={width}
      role="radiogroup"
      aria-label={label}
      className={cn('bv-segmented', className)}
    >
      {selected >= 0 && <span data-slot="segmented-indicator" className="bv-segmented-indicator" style={indicatorStyle} aria-hidden />}
      {options.map((o, i) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          data-slot="segmented-item"
          data-value={o.value}
          data-state={i === selected ? 'on' : 'off'}
          data-focused={i === focused ? 'true' : undefined}
          data-tour={o.tour}
          aria-checked={i === selected}
          tabIndex={i === tabStop ? 0 : -1}
          className="bv-segmented-item"
          onClick={() => onChange(o.value)}
          onKeyDown={(e) => onKeyDown(e, i)}
          onFocus={() => setFocused(i)}
          onBlur={() => setFocused(-1)}
        >
          {o.icon}
          <span className="bv-segmented-label">{o.label}</span>
          {o.detail !== undefined && <span className="bv-segmented-detail">{o.detail}</span>}
        </button>
      ))}
    </div>
  );
}
