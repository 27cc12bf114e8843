import type { ComponentProps } from 'react';
import { cn } from './utils';

/** What a list shows when it has nothing. */
export function EmptyState({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="empty" className={cn('bv-empty', className)} {...props} />;
}

export function EmptyHeader({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="empty-header" className={cn('bv-empty-header', className)} {...props} />;
}

export function EmptyIcon({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="empty-icon" aria-hidden className={cn('bv-empty-icon', className)} {...props} />;
}

export function EmptyTitle({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="empty-title" className={cn('bv-empty-title', className)} {...props} />;
}

export function EmptyDescription({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="empty-description" className={cn('bv-empty-description', className)} {...props} />;
}

export function EmptyContent({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="empty-content" className={cn('bv-empty-content', className)} {...props} />;
}
