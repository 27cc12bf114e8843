import type { ComponentProps, ReactNode } from 'react';
import { cn } from '../ui/utils';
import { useNumberText } from './useNumberText';

export interface NumberCellProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'type' | 'ref'> {
  value: number | null | undefined;
  onValueChange: (value: number | null) => void;
  /** Decimals the cell takes (2 unless told). */
  decimals?: number;
  alwaysShowDecimals?: boolean;
  grouping?: boolean;
  /** A limit on the typed figure; a keystroke that breaks it is refused. */
  isAllowed?: (value: number | null) => boolean;
  unit?: ReactNode;
  navRow?: number;
  navCol?: number;
  /** A small mark in the cell's corner. */
  mark?: ReactNode;
}

/** A cell of an entry grid: a figure in Turkish notation, never negative, right-aligned. */
export function NumberCell({
  value,
  onValueChange,
  decimals = 2,
  alwaysShowDecimals = false,
  grouping = true,
  isAllowed,
  unit,
  navRow,
  navCol,
  mark,
  className,
  onBlur,
  ...props
}: NumberCellProps) {
  const field = useNumberText(value, onValueChange, { decimals, grouping, allowNegative: false, alwaysShowDecimals, isAllowed }, { onBlur });
  return (
    <span data-slot="number-cell" className={cn('bv-number-cell', className)}>
      <input
        type="text"
        inputMode="numeric"
        autoComplete="off"
        data-nav-row={navRow}
        data-nav-col={navCol}
        className="bv-number-cell-input"
        {...props}
        {...field}
      />
      {unit !== undefined && <span className="bv-number-cell-unit">{unit}</span>}
      {mark !== undefined && <span className="bv-number-cell-mark">{mark}</span>}
    </span>
  );
}
