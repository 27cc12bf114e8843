/** Whether a key press confirms an open confirmation dialog: Enter, when the dialog is not busy. */
export function confirms_on_enter(
  event: Pick<KeyboardEvent, 'key' | 'isComposing' | 'repeat'>,
  state: { open: boolean; busy: boolean },
): boolean {
  return state.open && !state.busy && event.key === 'Enter' && !event.isComposing && !event.repeat;
}
