// The desktop update flow: checks and their timing, the install with its phases and progress,
// the restart, and the record of a failed attempt. Screens read it through `useUpdate`.
import type { VostHost } from '../../host/vostHost';
import type { UpdateInfo } from '../../store/slices/update';

export const CHECK_EVERY_MS = 1800 * 1000;
export const RECHECK_AFTER_MS = 300 * 1000;

export type InstallPhase = 'idle' | 'installing' | 'ready' | 'error';

export interface DownloadProgress {
  downloadedBytes: number;
  totalBytes: number | null;
  /** progress_percent limited to 0-100; 0 when the host sent none. */
  percent: number;
}

export interface FailedUpdateAttempt {
  target_version: string;
  attempted_at: string;
}

export interface UpdateSnapshot {
  configured: boolean;
  phase: InstallPhase;
  progress: DownloadProgress | null;
  failedAttempt: FailedUpdateAttempt | null;
}

export interface UpdateEnvironment {
  host: VostHost;
  onUpdate: (info: UpdateInfo) => void;
  now: () => number;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (handle: unknown) => void;
  /** Where focus and visibility changes come from; none in tests that drive checks by hand. */
  window?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'> | null;
  log?: Pick<Console, 'error'>;
}

interface ProgressPayload {
  downloaded_bytes?: number;
  total_bytes?: number | null;
  progress_percent?: number | null;
}

function progress_of(payload: ProgressPayload | null | undefined): DownloadProgress {
  const p = payload ?? {};
  const raw = typeof p.progress_percent === 'number' && Number.isFinite(p.progress_percent) ? p.progress_percent : 0;
  return {
    downloadedBytes: typeof p.downloaded_bytes === 'number' ? p.downloaded_bytes : 0,
    totalBytes: typeof p.total_bytes === 'number' ? p.total_bytes : null,
    percent: Math.min(100, Math.max(0, raw)),
  };
}

function text_or_null(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export class UpdateController {
  private snapshot: UpdateSnapshot = { configured: false, phase: 'idle', progress: null, failedAttempt: null };
  private readonly listeners = new Set<() => void>();
  private checking = false;
  private lastCheckAt: number | null = null;
  private readonly log: Pick<Console, 'error'>;

  constructor(private readonly env: UpdateEnvironment) {
    this.log = env.log ?? console;
  }

  getSnapshot = (): UpdateSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  private set(patch: Partial<UpdateSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const l of [...this.listeners]) l();
  }

  /** One check of the feed; a second one while it runs does nothing. */
  async check(): Promise<void> {
    if (this.checking) return;
    this.checking = true;
    this.lastCheckAt = this.env.now();
    try {
      const result = await this.env.host.invoke('check_for_app_update');
      const configured = result?.configured === true;
      this.set({ configured });
      const update = result?.update;
      if (configured && update && typeof update.version === 'string') {
        this.env.onUpdate({ version: update.version, body: text_or_null(update.body), date: text_or_null(update.date) });
      }
    } catch (error) {
      this.log.error('update check failed', error);
    } finally {
      this.checking = false;
    }
  }

  /** A check unless the last one is less than 300 s old (a clock that went back does not count). */
  checkIfDue(): Promise<void> {
    const now = this.env.now();
    const last = this.lastCheckAt;
    if (last !== null && now >= last && now - last < RECHECK_AFTER_MS) return Promise.resolve();
    return this.check();
  }

  async loadFailedAttempt(): Promise<void> {
    try {
      const attempt = await this.env.host.invoke('get_failed_update_attempt');
      this.set({ failedAttempt: attempt && typeof attempt.target_version === 'string' ? attempt : null });
    } catch (error) {
      this.log.error('failed update attempt unreadable', error);
    }
  }

  async clearFailedAttempt(): Promise<void> {
    this.set({ failedAttempt: null });
    try {
      await this.env.host.invoke('clear_failed_update_attempt');
    } catch (error) {
      this.log.error('clearing the failed update attempt failed', error);
    }
  }

  async install(): Promise<void> {
    if (this.snapshot.phase === 'installing') return;
    this.set({ phase: 'installing', progress: null });
    await this.clearFailedAttempt();
    try {
      await this.env.host.invoke('install_app_update');
      this.set({ phase: 'ready' });
    } catch (error) {
      this.log.error('update install failed', error);
      this.set({ phase: 'error' });
    }
  }

  async restart(): Promise<void> {
    try {
      await this.env.host.invoke('restart_after_app_update');
    } catch (error) {
      this.log.error('restart after update failed', error);
      this.set({ phase: 'error' });
    }
  }

  /** Listens to the download events, checks now and every 30 minutes, and on focus and visibility. */
  start(): () => void {
    const { host, window: win, document: doc } = this.env;
    const unlisteners: Array<() => void> = [];
    let stopped = false;
    const keep = (unlisten: () => void) => (stopped ? unlisten() : unlisteners.push(unlisten));
    host
      .listen('app-update-download-progress', (e) => this.set({ progress: progress_of(e.payload) }))
      .then(keep, () => {});
    host.listen('app-update-download-finished', () => this.set({ phase: 'ready' })).then(keep, () => {});

    void this.loadFailedAttempt();
    void this.check();
    const timer = this.env.setInterval(() => void this.check(), CHECK_EVERY_MS);
    const onFocus = () => void this.checkIfDue();
    const onVisible = () => {
      if (doc?.visibilityState === 'visible') void this.checkIfDue();
    };
    win?.addEventListener('focus', onFocus);
    doc?.addEventListener('visibilitychange', onVisible);
    return () => {
      stopped = true;
      this.env.clearInterval(timer);
      win?.removeEventListener('focus', onFocus);
      doc?.removeEventListener('visibilitychange', onVisible);
      for (const u of unlisteners.splice(0)) u();
    };
  }
}
