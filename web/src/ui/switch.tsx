import { Switch as SwitchPrimitive } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

export function Switch({ className, ...props }: ComponentProps<typeof SwitchPrimitive.Root>) {
  return (
    <SwitchPrimitive.Root data-slot="switch" className={cn('bv-switch', className)} {...props}>
      <SwitchPrimitive.Thumb data-slot="switch-thumb" className="bv-switch-thumb" />
    </SwitchPrimitive.Root>
  );
}
