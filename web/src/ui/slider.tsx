import { Slider as SliderPrimitive } from 'radix-ui';
import type { ComponentProps } from 'react';
import { cn } from './utils';

/** A slider from 0 to 100 unless told; one thumb per value. */
export function Slider({ className, min = 0, max = 100, value, defaultValue, ...props }: ComponentProps<typeof SliderPrimitive.Root>) {
  const thumbs = (value ?? defaultValue ?? [min]).length;
  return (
    <SliderPrimitive.Root
      data-slot="slider"
      min={min}
      max={max}
      value={value}
      defaultValue={defaultValue}
      className={cn('bv-slider', className)}
      {...props}
    >
      <SliderPrimitive.Track data-slot="slider-track" className="bv-slider-track">
        <SliderPrimitive.Range data-slot="slider-range" className="bv-slider-range" />
      </SliderPrimitive.Track>
      {Array.from({ length: thumbs }, (_, i) => (
        <SliderPrimitive.Thumb key={i} data-slot="slider-thumb" className="bv-slider-thumb" />
      ))}
    </SliderPrimitive.Root>
  );
}
