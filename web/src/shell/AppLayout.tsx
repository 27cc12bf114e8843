import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Outlet, useLocation } from 'react-router';
import { EmailVerificationVeil } from '../features/auth';
import { useAppDispatch, useAppSelector } from '../store/hooks';
import { accountActions } from '../store/slices/account';
import { preferencesOf } from '../store/slices/preferences';
import { settingsActions } from '../store/slices/settings';
import { updateActions } from '../store/slices/update';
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

/** The frame of every signed-in screen: sidebar, header and the page area. */
export function AppLayout() {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const activeCompanyId = useAppSelector((s) => s.auth.activeCompanyId);
  usePreferenceMirrors();
  useDeviceTimeZoneSave();
  const titleKey = page_title_key(pathname);

  return (
    <div data-slot="app-layout" className="bv-layout">
      <aside data-slot="sidebar" className="bv-sidebar">
        <nav className="bv-sidebar-nav" />
        <UpdateEntry />
      </aside>
      <div className="bv-layout-main">
        <header data-slot="app-header" className="bv-header">
          {titleKey && <h1 className="bv-page-title">{t(titleKey)}</h1>}
        </header>
        {/* The branch and account-deletion banners (online edition) sit above the page area. */}
        <main data-slot="page-area" className="bv-page-area" key={page_area_key(activeCompanyId, pathname)}>
          <Outlet />
        </main>
      </div>
      <EmailVerificationVeil />
      {/* Mounted once beside the pages: the transaction wizard host, the receipt host, the
          recovery-code prompt and the screen-lock veil; started here: the notification follower
          and stream, the idle screen lock and the global shortcuts. */}
    </div>
  );
}
