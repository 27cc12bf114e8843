export type SidebarState = 'expanded' | 'collapsed';

export const SIDEBAR_WIDTH = '16rem';
export const SIDEBAR_WIDTH_MOBILE = '18rem';
export const SIDEBAR_WIDTH_ICON = '3rem';

export function sidebar_state(open: boolean): SidebarState {
  return open ? 'expanded' : 'collapsed';
}

/** Ctrl+B, or Cmd+B on a Mac keyboard, toggles the side navigation. */
export function is_sidebar_shortcut(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  return e.key.toLowerCase() === 'b' && (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;
}
