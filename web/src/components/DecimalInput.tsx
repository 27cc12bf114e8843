import { Coins, DollarSign } from 'lucide-react';
import type { ComponentProps, ReactNode } from 'react';
import { InputGroup, InputGroupAddon, InputGroupControl } from '../ui/input-group';
import { useNumberText } from './useNumberText';

/** The sign before an amount by its currency code. */
export function currency_sign(code: string | undefined): ReactNode {
  switch (code) {
    case 'USD':
      return <DollarSign aria-hidden data-sign="USD" />;
    case 'EUR':
      return '€';
    case 'TRY':
      return '₺';
    case 'GRAM':
      return <Coins aria-hidden data-sign="GRAM" className="bv-gold-sign" />;
    default:
      return null;
  }
}

export interface DecimalInputProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'type' | 'ref'> {
  value: number | null | undefined;
  onValueChange: (value: number | null) => void;
  /** At most this many decimals (3 unless told). */
  decimals?: number;
  /** All decimals are shown unless switched off. */
  alwaysShowDecimals?: boolean;
  allowNegative?: boolean;
  grouping?: boolean;
  isAllowed?: (value: number | null) => boolean;
  /** "USD", "EUR", "TRY" or "GRAM" put their sign before the figure. */
  currency?: string;
}

/** A decimal field of a form in Turkish notation. */
export function DecimalInput({
  value,
  onValueChange,
  decimals = 3,
  alwaysShowDecimals = true,
  allowNegative = false,
  grouping = true,
  isAllowed,
  currency,
  className,
  onBlur,
  ...props
}: DecimalInputProps) {
  const field = useNumberText(value, onValueChange, { decimals, grouping, allowNegative, alwaysShowDecimals, isAllowed }, { onBlur });
  const sign = currency_sign(currency);
  return (
    <InputGroup className={className} data-role="decimal-input">
      {sign !== null && <InputGroupAddon align="inline-start">{sign}</InputGroupAddon>}
      <InputGroupControl inputMode="decimal" autoComplete="off" className="bv-decimal-input" {...props} {...field} />
    </InputGroup>
  );
}
