// Serves the accounts test page (e2e/accounts-form/) on 127.0.0.1: built once per run with the
// interface's own settings, so it talks to the service as the interface does.
import { join } from 'node:path';
import { build, preview } from 'vite';
import { build_key, cached_build } from './builds.mjs';
import { web } from './interface.mjs';

const fixedPort = Number(process.env.VOST_PAGE_PORT ?? 0);

export async function serve_accounts_form({ port = fixedPort } = {}) {
  const config = { configFile: join(web, 'vite.config.ts'), root: join(web, 'e2e', 'accounts-form'), logLevel: 'error' };
  const settings = { VITE_EDITION: 'online', VITE_PRICE_STREAM_URL: 'ws://127.0.0.1:9/stream' };
  const { outDir, release } = await cached_build(build_key('accounts-form', settings), async (outDir) => {
    const before = Object.fromEntries(Object.keys(settings).map((k) => [k, process.env[k]]));
    Object.assign(process.env, settings);
    try {
      await build({ ...config, build: { outDir, emptyOutDir: true } });
    } finally {
      for (const [k, v] of Object.entries(before)) {
        if (v === undefined) delete process.env[k];
        else process.env[k] = v;
      }
    }
  });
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
