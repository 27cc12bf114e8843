// Serves the kit's test page (e2e/kit/) on 127.0.0.1, built once per run like the interface.
import react from '@vitejs/plugin-react';
import { join } from 'node:path';
import { build, preview } from 'vite';
import { build_key, cached_build } from './builds.mjs';
import { web } from './interface.mjs';

const fixedPort = Number(process.env.VOST_PAGE_PORT ?? 0);

export async function serve_kit({ port = fixedPort } = {}) {
  const root = join(web, 'e2e', 'kit');
  const config = { configFile: false, root, logLevel: 'error', plugins: [react()] };
  const { outDir, release } = await cached_build(build_key('kit'), (outDir) =>
    build({ ...config, build: { outDir, emptyOutDir: true, target: 'es2022' } }));
  const server = await preview({ ...config, build: { outDir }, preview: { port, strictPort: port !== 0, host: '127.0.0.1' } });
  const origin = server.resolvedUrls.local[0].replace(/\/$/, '');
  return {
    origin,
    async close() {
      await server.close();
      release();
    },
  };
}
