import type { ComponentProps } from 'react';
import { TextInput } from '../../../ui/input';

/** A typed vault address: host, or host and port. */
export function AddressField({ label, ...props }: { label: string } & ComponentProps<'input'>) {
  return (
    <label className="bv-field">
      <span>{label}</span>
      <TextInput name="address" autoFocus inputMode="url" autoComplete="off" {...props} />
    </label>
  );
}
