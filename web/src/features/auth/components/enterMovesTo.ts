import type { KeyboardEvent, RefObject } from 'react';

/** Enter in a field moves to the next one instead of submitting. */
export const enter_moves_to = (next: RefObject<HTMLInputElement | null>) => (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  next.current?.focus();
};
