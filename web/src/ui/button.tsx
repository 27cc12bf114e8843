import { cva, type VariantProps } from 'class-variance-authority';
import { Slot } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

export const buttonVariants = cva('bv-button', {
  variants: {
    variant: {
      default: 'bv-button-default',
      outline: 'bv-button-outline',
      secondary: 'bv-button-secondary',
      ghost: 'bv-button-ghost',
      destructive: 'bv-button-destructive',
      cancel: 'bv-button-cancel',
      link: 'bv-button-link',
      active: 'bv-button-active',
    },
    size: {
      default: 'bv-button-size-default',
      xs: 'bv-button-size-xs',
      sm: 'bv-button-size-sm',
      lg: 'bv-button-size-lg',
      icon: 'bv-button-size-icon',
      'icon-xs': 'bv-button-size-icon-xs',
      'icon-sm': 'bv-button-size-icon-sm',
      'icon-lg': 'bv-button-size-icon-lg',
    },
  },
  defaultVariants: { variant: 'default', size: 'default' },
});

export type ButtonVariant = NonNullable<VariantProps<typeof buttonVariants>['variant']>;
export type ButtonSize = NonNullable<VariantProps<typeof buttonVariants>['size']>;

export interface ButtonProps extends ComponentProps<'button'>, VariantProps<typeof buttonVariants> {
  /** Renders the child element (a link, say) with the button's look instead of a button. */
  asChild?: boolean;
  active?: boolean;
}

export function Button({ className, variant, size, asChild = false, active = false, ...props }: ButtonProps) {
  const Comp = asChild ? Slot.Root : 'button';
  return (
    <Comp
      data-slot="button"
      data-variant={variant ?? 'default'}
      data-size={size ?? 'default'}
      data-active={active ? 'true' : 'false'}
      className={cn(buttonVariants({ variant, size }), className)}
      {...props}
    />
  );
}
