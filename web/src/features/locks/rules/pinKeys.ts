// Which key presses reach the PIN pad: plain digits and Backspace, never with Ctrl, Cmd or Alt
// (those belong to the shortcuts).
export type PadKey = { digit: string } | 'delete' | null;

export function pad_key(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): PadKey {
  if (e.ctrlKey || e.metaKey || e.altKey) return null;
  if (/^[0-9]$/.test(e.key)) return { digit: e.key };
  if (e.key === 'Backspace') return 'delete';
  return null;
}
