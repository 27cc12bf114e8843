// Builds the kit's test page (e2e/kit/) into a fresh directory and serves it on 127.0.0.1.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import react from '@vitejs/plugin-react';
import { build, preview } from 'vite';
import { web } from './interface.mjs';

const fixedPort = Number(process.env.VOST_PAGE_PORT ?? 0);

export async function serve_kit({ port = fixedPort } = {}) {
  const root = join(web, 'e2e', 'kit');
  const outDir = mkdtempSync(join(tmpdir(), 'vost-kit-'));
  const config = { configFile: false, root, logLevel: 'error', plugins: [react()] };
  await build({ ...config, build: { outDir, emptyOutDir: true, target: 'es2022' } });
  const server = await preview({ ...config, build: { outDir }, preview: { port, strictPort: port !== 0, host: '127.0.0.1' } });
  const origin = server.resolvedUrls.local[0].replace(/\/$/, '');
  return {
    origin,
    async close() {
      await server.close();
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
