import { cva, type VariantProps } from 'class-variance-authority';
import { CircleAlert, Info } from 'lucide-react';
import type { ComponentProps, ReactNode } from 'react';
import { cn } from './utils';

const alertVariants = cva('bv-alert', {
  variants: { variant: { default: 'bv-alert-default', destructive: 'bv-alert-destructive' } },
  defaultVariants: { variant: 'default' },
});

export interface AlertProps extends ComponentProps<'div'>, VariantProps<typeof alertVariants> {
  /** Replaces the variant's icon; null shows none. */
  icon?: ReactNode;
}

export function Alert({ className, variant, icon, children, ...props }: AlertProps) {
  const shown = icon === undefined ? variant === 'destructive' ? <CircleAlert aria-hidden /> : <Info aria-hidden /> : icon;
  return (
    <div data-slot="alert" data-variant={variant ?? 'default'} role="alert" className={cn(alertVariants({ variant }), className)} {...props}>
      {shown}
      {children}
    </div>
  );
}

export function AlertDescription({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="alert-description" className={cn('bv-alert-description', className)} {...props} />;
}
