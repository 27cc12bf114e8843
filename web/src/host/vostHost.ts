// The page's door to the desktop host. It exists only inside the desktop window; in a plain
// browser every native call is skipped. Commands and events are those of ./commands.
import type { CommandResult, HostCommand, HostEventName, HostEvents, InvokeArgs } from './commands';

export type LogLevel = 'trace' | 'debug' | 'info' | 'warn' | 'error';

export interface CloseRequestEvent {
  preventDefault(): void;
}

export interface HostEvent<E extends HostEventName = HostEventName> {
  event: E;
  payload: HostEvents[E];
}

export interface VostHost {
  invoke<C extends HostCommand>(cmd: C, ...args: InvokeArgs<C>): Promise<CommandResult<C>>;
  listen<E extends HostEventName>(event: E, handler: (event: HostEvent<E>) => void): Promise<() => void>;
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
