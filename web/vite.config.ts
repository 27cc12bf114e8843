import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import appConfig from './app.config.json' with { type: 'json' };

export default defineConfig({
  plugins: [react()],
  base: '/',
  define: {
    __APP_VERSION__: JSON.stringify(appConfig.version),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    target: 'es2022',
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
