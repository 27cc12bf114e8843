import './styles/fonts.css';
import './styles/tokens.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { hide_boot_splash } from './brand/bootSplash';
import { install_close_handler } from './host/closeHandler';
import { is_desktop } from './host/vostHost';
// Nothing calls it yet; imported so its chunks are built (see keepLazyLoaders in vite.config.ts).
import './pdf/loadStatementPdf';
import { prepare_sounds } from './sound/sounds';

function App() {
  return <main>Brenvika</main>;
}

prepare_sounds();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

hide_boot_splash();

if (is_desktop()) {
  // No session store yet: closing clears the stored session key and quits.
  void install_close_handler({ signOut: () => {} });
}
