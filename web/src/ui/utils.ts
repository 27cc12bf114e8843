import { clsx, type ClassValue } from 'clsx';

/** Joins class names; the caller's `className` comes last so it can add to the kit's own. */
export function cn(...inputs: ClassValue[]): string {
  return clsx(inputs);
}
