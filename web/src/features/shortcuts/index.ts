// One key listener for every shortcut of the application, and the table of their keys.
export { ShortcutProvider, useShortcut, type ShortcutOptions } from './hooks/shortcutRegistry';
export { SHORTCUTS, type ShortcutId } from './rules/shortcutTable';
