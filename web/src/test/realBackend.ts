/// <reference types="node" />
// The real brenvika-api before a throwaway PostgreSQL cluster (run by the unprivileged user
// vosttest), through scripts/test-backend. Needs root and a built service: VOST_API_EXE (default
// <repo>/build/bin/brenvika-api). Ports: VOST_TEST_PG_PORT, VOST_TEST_API_PORT (0 = free ones).
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const repo = fileURLToPath(new URL('../../..', import.meta.url));
export const API_EXE = process.env.VOST_API_EXE ?? `${repo}build/bin/brenvika-api`;

export const real_backend_missing = (): string | false =>
  !existsSync(API_EXE) ? `no built brenvika-api at ${API_EXE}` : process.getuid?.() !== 0 ? 'needs root (the cluster runs as vosttest)' : false;

function free_port(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

export interface RealBackend {
  apiUrl: string;
  stop(): Promise<void>;
}

export async function start_real_backend(): Promise<RealBackend> {
  const pgPort = Number(process.env.VOST_TEST_PG_PORT || 0) || (await free_port());
  const apiPort = Number(process.env.VOST_TEST_API_PORT || 0) || (await free_port());
  const dir = mkdtempSync('/tmp/vost-webapi-');
  const script = `${repo}scripts/test-backend`;
  const stop = async () => {
    await run(script, ['stop', dir]).catch(() => {});
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const { stdout } = await run(script, ['start', dir, String(pgPort), String(apiPort), API_EXE], {
      env: { ...process.env, LOG_LEVEL: 'warn' },
    });
    const apiUrl = /^API_URL=(.*)$/m.exec(stdout)?.[1];
    if (!apiUrl) throw new Error(`no API_URL in: ${stdout}`);
    return { apiUrl, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
