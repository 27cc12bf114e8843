// The page's door to the desktop host. It exists only inside the desktop window; in a plain
// browser every native call is skipped.

export type LogLevel = 'trace' | 'debug' | 'info' | 'warn' | 'error';

export interface CloseRequestEvent {
  preventDefault(): void;
}

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface VostHost {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => void>;
  log(level: LogLevel, message: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  appVersion(): Promise<string>;
  onCloseRequested(handler: (event: CloseRequestEvent) => void | Promise<void>): Promise<() => void>;
}

declare global {
  interface Window {
    readonly vostHost?: VostHost;
  }
}

/** The host when the page runs inside the desktop window, else undefined. */
export function vost_host(): VostHost | undefined {
  return typeof window === 'undefined' ? undefined : window.vostHost;
}

export function is_desktop(): boolean {
  return vost_host() !== undefined;
}
