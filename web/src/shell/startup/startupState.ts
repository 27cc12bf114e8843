// Whether the local services are up before anything else is shown. Only the standalone edition
// waits: it runs the services on this computer.
import type { Edition } from '../../edition';
import type { VostHost } from '../../host/vostHost';

export interface StartupError {
  stage: string;
  message: string;
}

export interface StartupView {
  ready: boolean;
  error: StartupError | null;
  logDir: string | null;
}

export const POLL_INTERVAL_MS = 500;
export const POLL_ATTEMPTS = 120;
export const HEALTH_URL = 'http://127.0.0.1:8894/health';
export const HEALTH_TIMEOUT_MS = 1000;
/** How long the services may take, in seconds. */
export const TIMEOUT_SECONDS = (POLL_ATTEMPTS * POLL_INTERVAL_MS) / 1000;
/** Its text is the screen's (`common:servicesDidNotStart`): no service sent it. */
export const TIMEOUT_ERROR: StartupError = { stage: 'timeout', message: '' };

export interface StartupEnvironment {
  edition: Edition;
  host: VostHost | undefined;
  /** Whether the local service answers its health check. */
  healthy: () => Promise<boolean>;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

export function initial_startup_view(edition: Edition): StartupView {
  return { ready: edition !== 'standalone', error: null, logDir: null };
}

function error_of(value: unknown): StartupError {
  const v = (value ?? {}) as { stage?: unknown; message?: unknown };
  return { stage: String(v.stage ?? ''), message: String(v.message ?? '') };
}

/**
 * Follows the start-up until it is ready or failed and reports every change. Returns the
 * function that stops following (timer and listeners).
 */
export function follow_startup(env: StartupEnvironment, report: (view: StartupView) => void): () => void {
  let view = initial_startup_view(env.edition);
  if (view.ready) return () => {};

  let stopped = false;
  let timer: unknown = null;
  const unlisteners: Array<() => void> = [];
  const settled = () => view.ready || view.error !== null;
  const set = (patch: Partial<StartupView>) => {
    if (stopped) return;
    view = { ...view, ...patch };
    report(view);
  };

  const { host } = env;
  if (host) {
    host.invoke('get_log_dir').then(
      (dir) => set({ logDir: typeof dir === 'string' && dir !== '' ? dir : null }),
      () => {},
    );
    const keep = (unlisten: () => void) => (stopped ? unlisten() : unlisteners.push(unlisten));
    host.listen('backend-ready', () => set({ ready: true, error: null })).then(keep, () => {});
    host.listen('startup-error', (e) => set({ ready: false, error: error_of(e.payload) })).then(keep, () => {});
  }

  let attempts = 0;
  const poll = async () => {
    timer = null;
    if (stopped || settled()) return;
    try {
      if (!host) throw new Error('no desktop window');
      const status = await host.invoke('get_startup_state');
      if (status?.status === 'ready') set({ ready: true, error: null });
      else if (status?.status === 'error') set({ ready: false, error: error_of(status) });
    } catch {
      if (await env.healthy().catch(() => false)) set({ ready: true, error: null });
    }
    if (stopped || settled()) return;
    attempts += 1;
    if (attempts >= POLL_ATTEMPTS) set({ ready: false, error: TIMEOUT_ERROR });
    else timer = env.setTimeout(poll, POLL_INTERVAL_MS);
  };
  void poll();

  return () => {
    stopped = true;
    if (timer !== null) env.clearTimeout(timer);
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };
}

/** The local service's health check: 1 s at most, never from a cache. */
export async function local_service_healthy(): Promise<boolean> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), HEALTH_TIMEOUT_MS);
  try {
    const response = await fetch(HEALTH_URL, { cache: 'no-store', signal: abort.signal });
    return response.ok;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}
