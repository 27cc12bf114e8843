// The navigation as the shell sees it: the side navigation, the headers and the scope banners.
export { AppHeader } from './components/AppHeader';
export { AppSidebar } from './components/AppSidebar';
export { CommandPalette, CommandPaletteButton } from './components/CommandPalette';
export { GlobalShortcuts } from './components/GlobalShortcuts';
export { DeletionPendingBanner, ReadOnlyScopeBanner } from './components/ScopeBanners';
