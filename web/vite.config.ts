import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import appConfig from './app.config.json' with { type: 'json' };
import { brand_mark_svg } from './src/brand/brandMark.ts';
import { leaveOutReceiptRendererExtras } from './scripts/receipt-renderer-extras.mjs';

// The boot splash in index.html paints before any script, so its brand mark is written into the
// page when it is built, from the same drawing the interface uses.
function bootSplashMark(): Plugin {
  return {
    name: 'vost-boot-splash-mark',
    transformIndexHtml(html) {
      const marker = '<!--brand-mark-->';
      if (!html.includes(marker)) throw new Error('index.html has no <!--brand-mark--> for the boot splash');
      return html.replace(marker, brand_mark_svg({ size: 72, idPrefix: 'boot-mark' }));
    },
  };
}

// Loaders of lazily loaded chunks that no screen calls yet are kept whole, so their chunks are
// built and the packed asset set is complete before the screens that use them exist.
function keepLazyLoaders(files: string[]): Plugin {
  const ids = files.map((f) => fileURLToPath(new URL(f, import.meta.url)));
  return {
    name: 'vost-keep-lazy-loaders',
    transform(_code, id) {
      return ids.includes(id) ? { moduleSideEffects: 'no-treeshake' } : null;
    },
  };
}

// pdfkit names its sRGB colour profile with new URL(…, import.meta.url), which would pack the file;
// it reads the profile only for PDF/A output, which the interface never asks for.
function leaveOutPdfaProfile(): Plugin {
  const reference = /new URL\((['"]\.\/data\/sRGB_IEC61966_2_1\.icc['"]), import\.meta\.url\)/;
  return {
    name: 'vost-leave-out-pdfa-profile',
    enforce: 'pre',
    transform(code, id) {
      if (!/[\\/]pdfkit[\\/]/.test(id) || !reference.test(code)) return null;
      return { code: code.replace(reference, 'new URL(/* @vite-ignore */ $1, import.meta.url)'), map: null };
    },
  };
}

export default defineConfig({
  plugins: [
    react(),
    bootSplashMark(),
    keepLazyLoaders(['./src/pdf/loadStatementPdf.ts']),
    leaveOutPdfaProfile(),
    leaveOutReceiptRendererExtras(),
  ],
  base: '/',
  define: {
    __APP_VERSION__: JSON.stringify(appConfig.version),
    __PRODUCT_NAME__: JSON.stringify(appConfig.productName),
    // The installers for manual download sit on the host of the update feed.
    __DOWNLOAD_HOST__: JSON.stringify(new URL(appConfig.updater.endpoints[0]!).origin),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    target: 'es2022',
    // The PDF renderer alone is several times the interface; it has its own chunk anyway.
    chunkSizeWarningLimit: 2048,
  },
  server: { port: 1420, strictPort: true },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    // Local-time formatting in tests must not depend on the machine running them.
    env: { TZ: 'Europe/Istanbul' },
    passWithNoTests: true,
  },
});
