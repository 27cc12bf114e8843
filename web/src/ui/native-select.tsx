import { ChevronDown } from 'lucide-react';
import type { ComponentProps } from 'react';
import { cn } from './utils';

/** The system's own select, in the kit's look. */
export function NativeSelect({ className, size = 'default', ...props }: Omit<ComponentProps<'select'>, 'size'> & { size?: 'default' | 'sm' }) {
  return (
    <div data-slot="native-select-wrapper" data-size={size} className={cn('bv-native-select-wrapper', className)}>
      <select data-slot="native-select" data-size={size} className="bv-native-select" {...props} />
      <ChevronDown data-slot="native-select-icon" className="bv-native-select-icon" aria-hidden />
    </div>
  );
}

export function NativeSelectOption(props: ComponentProps<'option'>) {
  return <option data-slot="native-select-option" {...props} />;
}

export function NativeSelectOptGroup(props: ComponentProps<'optgroup'>) {
  return <optgroup data-slot="native-select-optgroup" {...props} />;
}
