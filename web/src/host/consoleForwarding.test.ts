import { describe, expect, it, vi } from 'vitest';
import { console_line, install_console_forwarding } from './consoleForwarding';
import type { VostHost } from './vostHost';

describe('console forwarding', () => {
  it('writes to the console and to the native log', async () => {
    const written: unknown[][] = [];
    const target = {
      log: (...a: unknown[]) => written.push(['log', ...a]),
      error: (...a: unknown[]) => written.push(['error', ...a]),
      debug: vi.fn(),
    } as unknown as Console;
    const log = vi.fn(async (_level: string, _message: string) => {});
    install_console_forwarding(target, { log } as unknown as VostHost);

    target.log('check', { configured: true }, 3);
    target.error('update check failed', new Error('offline'));
    expect(written).toEqual([['log', 'check', { configured: true }, 3], ['error', 'update check failed', expect.any(Error)]]);
    expect(log.mock.calls[0]).toEqual(['info', 'check {"configured":true} 3']);
    expect(log.mock.calls[1]![0]).toBe('error');
    expect(log.mock.calls[1]![1]).toMatch(/^update check failed Error: offline/);
  });

  it('survives a native log that fails and objects that cannot be written as JSON', async () => {
    const target = { log: vi.fn(), error: vi.fn(), debug: vi.fn() } as unknown as Console;
    const log = vi.fn(() => Promise.reject(new Error('gone')));
    install_console_forwarding(target, { log } as unknown as VostHost);
    const cyclic: Record<string, unknown> = {};
    cyclic['self'] = cyclic;
    expect(() => target.error(cyclic)).not.toThrow();
    expect(log).toHaveBeenCalledWith('error', '[object Object]');
    await Promise.resolve();
  });

  it('leaves the console alone outside the desktop window', () => {
    const log = vi.fn();
    const target = { log, error: vi.fn(), debug: vi.fn() } as unknown as Console;
    install_console_forwarding(target, undefined);
    expect(target.log).toBe(log);
  });

  it('joins texts and values with one blank', () => {
    expect(console_line(['a', 1, null, undefined, [1, 'x']])).toBe('a 1 null undefined [1,"x"]');
  });
});
