import { describe, expect, it, vi } from 'vitest';
import type { VostHost } from '../../host/vostHost';
import { createScaleClient, subscribeScaleEvents } from './client';

type Handler = (e: { event: string; payload: unknown }) => void;

/** A host whose listen() settles only when told, to stage the dispose race. */
function stagedHost() {
  const pending: Array<{ event: string; handler: Handler; settle: () => void; unlisten: ReturnType<typeof vi.fn> }> = [];
  const host = {
    listen: vi.fn((event: string, handler: Handler) => {
      const unlisten = vi.fn();
      return new Promise<() => void>((resolve) => pending.push({ event, handler, unlisten, settle: () => resolve(unlisten) }));
    }),
    invoke: vi.fn(),
  } as unknown as VostHost;
  return { host, pending };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('subscribeScaleEvents', () => {
  it('listens only to the events with a handler and hands their payloads on', async () => {
    const { host, pending } = stagedHost();
    const weight = vi.fn();
    subscribeScaleEvents({ weight, discovery: vi.fn() }, () => host);
    expect(pending.map((p) => p.event)).toEqual(['scale-weight', 'scale-discovery']);
    const good = { scaleId: 's1', weight: { micrograms: 1, decimals: 2, unit: 'g', stable: true, status: 'ok', raw: '', at: '' } };
    pending[0]!.handler({ event: 'scale-weight', payload: good });
    expect(weight).toHaveBeenCalledWith(good);
  });

  it('returns dispose at once; listeners set up before and after dispose are both removed', async () => {
    const { host, pending } = stagedHost();
    const weight = vi.fn();
    const dispose = subscribeScaleEvents({ weight, connection: vi.fn() }, () => host);
    pending[0]!.settle();
    await flush();
    dispose();
    expect(pending[0]!.unlisten).toHaveBeenCalledOnce();
    expect(pending[1]!.unlisten).not.toHaveBeenCalled();
    pending[1]!.settle();
    await flush();
    expect(pending[1]!.unlisten).toHaveBeenCalledOnce();
    // An event that was already on its way is not handed on after dispose.
    pending[0]!.handler({ event: 'scale-weight', payload: { scaleId: 's1' } });
    expect(weight).not.toHaveBeenCalled();
  });

  it('in a plain browser subscribes to nothing', () => {
    expect(() => subscribeScaleEvents({ weight: vi.fn() }, () => undefined)()).not.toThrow();
  });
});

describe('scale client', () => {
  it('runs one discovery at a time and a new one after it settles, either way', async () => {
    let finish: (v: unknown) => void = () => {};
    let fail: (e: unknown) => void = () => {};
    const invoke = vi.fn(() => new Promise((resolve, reject) => ((finish = resolve), (fail = reject))));
    const client = createScaleClient(() => ({ invoke }) as unknown as VostHost);
    const first = client.discover();
    const second = client.discover();
    expect(second).toBe(first);
    expect(invoke).toHaveBeenCalledTimes(1);
    finish([]);
    await first;
    const third = client.discover();
    expect(third).not.toBe(first);
    fail({ kind: 'portBusy', code: 'SCALE-103', message: '' });
    await expect(third).rejects.toMatchObject({ code: 'SCALE-103' });
    client.discover();
    expect(invoke).toHaveBeenCalledTimes(3);
  });

  it('passes the arguments each command takes', () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    const client = createScaleClient(() => ({ invoke }) as unknown as VostHost);
    client.probePort('/dev/ttyUSB0', { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 });
    client.setDiagnosticsStreaming('s1', false);
    client.setAutoFill(true);
    expect(invoke.mock.calls).toEqual([
      ['probe_scale_port', { port: '/dev/ttyUSB0', settings: { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 } }],
      ['set_scale_diagnostics_streaming', { id: 's1', enabled: false }],
      ['set_scale_auto_fill', { enabled: true }],
    ]);
  });

  it('rejects every command in a plain browser', async () => {
    await expect(createScaleClient(() => undefined).overview()).rejects.toThrow('no desktop window');
  });
});
