import { Tabs as TabsPrimitive } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

export function Tabs({ className, ...props }: ComponentProps<typeof TabsPrimitive.Root>) {
  return <TabsPrimitive.Root data-slot="tabs" className={cn('bv-tabs', className)} {...props} />;
}

export type TabsListVariant = 'default' | 'line';

export function TabsList({ className, variant = 'default', ...props }: ComponentProps<typeof TabsPrimitive.List> & { variant?: TabsListVariant }) {
  return <TabsPrimitive.List data-slot="tabs-list" data-variant={variant} className={cn('bv-tabs-list', className)} {...props} />;
}

export function TabsTrigger({ className, ...props }: ComponentProps<typeof TabsPrimitive.Trigger>) {
  return <TabsPrimitive.Trigger data-slot="tabs-trigger" className={cn('bv-tabs-trigger', className)} {...props} />;
}

export function TabsContent({ className, ...props }: ComponentProps<typeof TabsPrimitive.Content>) {
  return <TabsPrimitive.Content data-slot="tabs-content" className={cn('bv-tabs-content', className)} {...props} />;
}
