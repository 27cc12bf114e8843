import './styles/fonts.css';
import './styles/tokens.css';
import './ui/kit.css';
import './components/components.css';
import './shell/shell.css';
import { setupListeners } from '@reduxjs/toolkit/query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { hide_boot_splash } from './brand/bootSplash';
import { install_close_handler } from './host/closeHandler';
import { install_console_forwarding } from './host/consoleForwarding';
import { is_desktop } from './host/vostHost';
import { setup_translations } from './i18n';
// Nothing calls it yet; imported so its chunks are built (see keepLazyLoaders in vite.config.ts).
import './pdf/loadStatementPdf';
import { App } from './shell/App';
import { prepare_sounds } from './sound/sounds';
import { sessionEnded } from './store/slices/auth';
import { makeStore } from './store/store';

prepare_sounds();
setup_translations();
const { store, persistor } = makeStore();
// Window focus and a regained connection reach the REST cache (for screens that refetch on them).
setupListeners(store.dispatch);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App store={store} persistor={persistor} />
  </StrictMode>,
);

hide_boot_splash();

if (is_desktop()) {
  void install_close_handler({ signOut: () => store.dispatch(sessionEnded()), persistor });
  install_console_forwarding();
}
