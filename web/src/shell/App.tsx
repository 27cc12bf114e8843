import { useEffect, useMemo, type ReactNode } from 'react';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { Provider } from 'react-redux';
import { HashRouter } from 'react-router';
import { PersistGate } from 'redux-persist/integration/react';
import type { Persistor } from 'redux-persist';
import { useScaleLiveFeed } from '../features/scale';
import { apply_language_preference, i18n } from '../i18n';
import { set_sound_enabled } from '../sound/sounds';
import { useAppSelector } from '../store/hooks';
import type { AppStore } from '../store/store';
import { StatCardVariantContext } from '../ui/stat-card';
import { KitTextsProvider } from '../ui/texts';
import { Toaster } from '../ui/toast';
import { TooltipProvider } from '../ui/tooltip';
import { StartupGate } from './startup/StartupGate';

/** The settings' language preference drives the interface language. */
function LanguageFollower() {
  const locale = useAppSelector((s) => s.settings.locale);
  useEffect(() => apply_language_preference(locale), [locale]);
  return null;
}

/** The scales' readings reach the store for as long as the window is open. */
function ScaleFeed() {
  useScaleLiveFeed();
  return null;
}

function SoundSwitch() {
  const enabled = useAppSelector((s) => s.settings.soundEnabled);
  useEffect(() => set_sound_enabled(enabled), [enabled]);
  return null;
}

/** What the kit shows that comes from the app: the user's look for stat cards, the kit's texts. */
function KitSettings({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const statCardVariant = useAppSelector((s) => s.settings.statCardVariant);
  const loading = t('common:loadingLabel');
  const texts = useMemo(() => ({ loading }), [loading]);
  return (
    <StatCardVariantContext.Provider value={statCardVariant}>
      <KitTextsProvider value={texts}>
        {children}
        <Toaster closeLabel={t('common:close')} />
      </KitTextsProvider>
    </StatCardVariantContext.Provider>
  );
}

export function App({ store, persistor }: { store: AppStore; persistor: Persistor }) {
  return (
    <Provider store={store}>
      <PersistGate persistor={persistor} loading={null}>
        <I18nextProvider i18n={i18n}>
          <LanguageFollower />
          <SoundSwitch />
          <ScaleFeed />
          <KitSettings>
            {/* The appearance provider wraps the router here. */}
            <TooltipProvider>
              <HashRouter>
                <StartupGate />
              </HashRouter>
            </TooltipProvider>
          </KitSettings>
        </I18nextProvider>
      </PersistGate>
    </Provider>
  );
}
