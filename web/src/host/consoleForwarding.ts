import { vost_host, type LogLevel, type VostHost } from './vostHost';

function text_of(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.stack ?? `${value.name}: ${value.message}`;
  if (value !== null && typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

/** The arguments of a console call as one log line: objects as JSON, the rest as text. */
export function console_line(args: readonly unknown[]): string {
  return args.map(text_of).join(' ');
}

/**
 * Makes console.log and console.error also write to the native log (levels info and error).
 * Each call still reaches the console. Outside the desktop window it does nothing.
 */
export function install_console_forwarding(target: Console = console, host: VostHost | undefined = vost_host()): void {
  if (!host) return;
  const wrap = (name: 'log' | 'error', level: LogLevel) => {
    const original = target[name].bind(target);
    target[name] = (...args: unknown[]) => {
      original(...args);
      let line: string;
      try {
        line = console_line(args);
      } catch {
        return;
      }
      // A failed native write must not come back here as a console error.
      host.log(level, line).catch(() => {});
    };
  };
  try {
    wrap('log', 'info');
    wrap('error', 'error');
  } catch (error) {
    target.debug('console forwarding not installed:', error);
  }
}

/** The interface's own log lines (request log and the like), to the native log when there is one. */
export function native_log(level: LogLevel, message: string): void {
  vost_host()?.log(level, message).catch(() => {});
}
