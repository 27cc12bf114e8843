import { cva, type VariantProps } from 'class-variance-authority';
import { Slot } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

export const badgeVariants = cva('bv-badge', {
  variants: {
    variant: {
      default: 'bv-badge-default',
      secondary: 'bv-badge-secondary',
      destructive: 'bv-badge-destructive',
      outline: 'bv-badge-outline',
      info: 'bv-badge-info',
      success: 'bv-badge-success',
      warning: 'bv-badge-warning',
      critical: 'bv-badge-critical',
      soft: 'bv-badge-soft',
    },
  },
  defaultVariants: { variant: 'default' },
});

export function Badge({
  className,
  variant,
  asChild = false,
  ...props
}: ComponentProps<'span'> & VariantProps<typeof badgeVariants> & { asChild?: boolean }) {
  const Comp = asChild ? Slot.Root : 'span';
  return <Comp data-slot="badge" data-variant={variant ?? 'default'} className={cn(badgeVariants({ variant }), className)} {...props} />;
}
