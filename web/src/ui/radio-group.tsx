import { RadioGroup as RadioGroupPrimitive } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

export function RadioGroup({ className, ...props }: ComponentProps<typeof RadioGroupPrimitive.Root>) {
  return <RadioGroupPrimitive.Root data-slot="radio-group" className={cn('bv-radio-group', className)} {...props} />;
}

/** A choice of the group drawn as a pill; checked shows through `data-state`. */
export function RadioGroupPill({ className, ...props }: ComponentProps<typeof RadioGroupPrimitive.Item>) {
  return <RadioGroupPrimitive.Item data-slot="radio-group-pill" className={cn('bv-radio-pill', className)} {...props} />;
}
