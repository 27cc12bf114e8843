import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Outlet, useLocation } from 'react-router';
import { EmailVerificationVeil } from '../features/auth';
import {
  AppHeader,
  AppSidebar,
  CommandPalette,
  CommandPaletteButton,
  DeletionPendingBanner,
  GlobalShortcuts,
  ReadOnlyScopeBanner,
} from '../features/navigation';
import { IdleLockVeil, IdleLockWatcher } from '../features/locks';
import { NotificationFollower } from '../features/notifications';
import { PriceFeedProvider } from '../features/prices';
import { ReceiptHost } from '../features/receipts';
import { TransactionWizard } from '../features/wizard';
import { ShortcutProvider } from '../features/shortcuts';
import { IS_ONLINE } from '../edition';
import { useAppDispatch, useAppSelector } from '../store/hooks';
import { accountActions } from '../store/slices/account';
import { preferencesOf } from '../store/slices/preferences';
import { settingsActions } from '../store/slices/settings';
import { updateActions } from '../store/slices/update';
import { useIsDesktop } from '../ui/media';
import { SidebarInset, SidebarProvider } from '../ui/sidebar';
import { page_area_key, page_title_key } from './pageTitles';
import { useDeviceTimeZoneSave } from './useDeviceTimeZoneSave';

/** The entry at the bottom of the sidebar that opens the update dialog. */
function UpdateEntry() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { available, info } = useAppSelector((s) => s.update);
  if (!available || !info) return null;
  return (
    <button type="button" data-slot="update-entry" className="bv-update-entry" onClick={() => dispatch(updateActions.openUpdateDialog())}>
      <span>{t('common:updateAvailable')}</span>
      <span className="bv-muted">{t('common:updateVersionReady', { version: info.version })}</span>
    </button>
  );
}

/** Keeps the density and the account list's view mode in step with the user's preferences. */
function usePreferenceMirrors() {
  const dispatch = useAppDispatch();
  const density = useAppSelector((s) => preferencesOf(s.preferences)['display_density']);
  const viewMode = useAppSelector((s) => preferencesOf(s.preferences)['account_list_view_mode']);
  useEffect(() => {
    if (typeof density === 'string' && density !== '') dispatch(settingsActions.setDisplayDensity(density));
  }, [density, dispatch]);
  useEffect(() => {
    if (typeof viewMode === 'string' && viewMode !== '') dispatch(accountActions.setViewMode(viewMode));
  }, [viewMode, dispatch]);

  const displayDensity = useAppSelector((s) => s.settings.displayDensity);
  useEffect(() => {
    const root = document.documentElement;
    if (displayDensity) root.setAttribute('data-density', displayDensity);
    else root.removeAttribute('data-density');
    return () => root.removeAttribute('data-density');
  }, [displayDensity]);
}

/** The frame of every signed-in screen: side navigation, header, banners and the page area. */
export function AppLayout() {
  const { pathname } = useLocation();
  const activeCompanyId = useAppSelector((s) => s.auth.activeCompanyId);
  usePreferenceMirrors();
  useDeviceTimeZoneSave();
  // Collapsed to icons below 1,024 px, open from there (a sheet below 768 px).
  const wide = useIsDesktop();
  const [open, setOpen] = useState(wide);
  useEffect(() => setOpen(wide), [wide]);
  const [paletteOpen, setPaletteOpen] = useState(false);
  // Behind the idle lock nothing but the PIN pad takes input.
  const screenLocked = useAppSelector((s) => s.privacyLock.screenLocked);

  return (
    <ShortcutProvider paused={screenLocked}>
      <PriceFeedProvider>
        <SidebarProvider data-slot="app-layout" className="bv-layout" open={open} onOpenChange={setOpen} inert={screenLocked}>
          <AppSidebar updateEntry={<UpdateEntry />} />
          <SidebarInset className="bv-layout-main">
            <AppHeader titleKey={page_title_key(pathname)} paletteButton={<CommandPaletteButton onOpen={() => setPaletteOpen(true)} />} />
            {IS_ONLINE && <ReadOnlyScopeBanner />}
            {IS_ONLINE && <DeletionPendingBanner />}
            <div data-slot="page-area" className="bv-page-area" key={page_area_key(activeCompanyId, pathname)}>
              <Outlet />
            </div>
          </SidebarInset>
          <EmailVerificationVeil />
          {/* Mounted once beside the pages: the transaction wizard host, the receipt host and the
              recovery-code prompt; started here: the notification follower and stream. */}
          {!screenLocked && <CommandPalette open={paletteOpen} onOpenChange={setPaletteOpen} />}
          {!screenLocked && <GlobalShortcuts />}
          <IdleLockWatcher />
          <NotificationFollower />
          <TransactionWizard />
          <ReceiptHost />
        </SidebarProvider>
      </PriceFeedProvider>
      <IdleLockVeil />
    </ShortcutProvider>
  );
}
