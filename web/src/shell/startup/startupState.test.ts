import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Edition } from '../../edition';
import { fake_host, type FakeHost } from '../../test/fakeHost';
import { setup_translations } from '../../i18n';
import { follow_startup, TIMEOUT_ERROR, TIMEOUT_SECONDS, type StartupView } from './startupState';

function follow(edition: Edition, host: FakeHost | undefined, healthy = vi.fn(async () => false)) {
  const views: StartupView[] = [];
  const stop = follow_startup(
    { edition, host, healthy, setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as number) },
    (v) => views.push(v),
  );
  const last = () => views.at(-1);
  return { views, stop, last, healthy };
}

const polls = (host: FakeHost) => host.calls.filter((c) => c.cmd === 'get_startup_state').length;

describe('start-up gate', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it.each<Edition>(['online', 'lan-client', 'mobile', 'default'])('%s: ready at once, no command', async (edition) => {
    const host = fake_host();
    const { views } = follow(edition, host);
    await vi.advanceTimersByTimeAsync(5000);
    expect(views).toEqual([]);
    expect(host.calls).toEqual([]);
  });

  it('standalone: polls every 500 ms until the status is ready, and shows the log directory', async () => {
    let status: unknown = { status: 'pending' };
    const host = fake_host({ get_startup_state: () => status, get_log_dir: '/home/u/.local/share/app/logs' });
    const { last } = follow('standalone', host);
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ ready: false, error: null, logDir: '/home/u/.local/share/app/logs' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(polls(host)).toBe(3);
    status = { status: 'ready' };
    await vi.advanceTimersByTimeAsync(500);
    expect(last()?.ready).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(polls(host)).toBe(4);
  });

  it('standalone: a status error shows its stage and message and stops polling', async () => {
    const host = fake_host({ get_startup_state: { status: 'error', stage: 'postgresql', message: 'initdb failed' } });
    const { last } = follow('standalone', host);
    await vi.advanceTimersByTimeAsync(2000);
    expect(last()).toEqual({ ready: false, error: { stage: 'postgresql', message: 'initdb failed' }, logDir: null });
    expect(polls(host)).toBe(1);
  });

  it('standalone: the events settle it; stopping removes the listeners and the timer', async () => {
    const host = fake_host({ get_startup_state: { status: 'pending' } });
    const a = follow('standalone', host);
    await vi.advanceTimersByTimeAsync(0);
    host.emit('startup-error', { status: 'error', stage: 'sidecar', message: 'port 8894 taken' });
    expect(a.last()?.error).toEqual({ stage: 'sidecar', message: 'port 8894 taken' });
    host.emit('backend-ready', null);
    expect(a.last()).toMatchObject({ ready: true, error: null });
    await vi.advanceTimersByTimeAsync(2000);
    expect(polls(host)).toBe(1);
    a.stop();
    expect(host.listenerCount('backend-ready') + host.listenerCount('startup-error')).toBe(0);

    const b = follow('standalone', host);
    await vi.advanceTimersByTimeAsync(0);
    b.stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(polls(host)).toBe(2);
    host.emit('backend-ready', null);
    expect(b.views).toEqual([]);
  });

  it('standalone: when the command fails, the health check decides', async () => {
    const host = fake_host();
    let up = false;
    const { last, healthy } = follow('standalone', host, vi.fn(async () => up));
    await vi.advanceTimersByTimeAsync(1000);
    expect(last()).toBeUndefined();
    up = true;
    await vi.advanceTimersByTimeAsync(500);
    expect(last()?.ready).toBe(true);
    expect(healthy).toHaveBeenCalledTimes(4);
  });

  it('standalone in a plain browser: only the health check, no command', async () => {
    const { last, healthy } = follow('standalone', undefined, vi.fn(async () => true));
    await vi.advanceTimersByTimeAsync(0);
    expect(last()?.ready).toBe(true);
    expect(healthy).toHaveBeenCalledTimes(1);
  });

  it('standalone: gives up after 120 attempts with the time-out text', async () => {
    const host = fake_host({ get_startup_state: { status: 'pending' } });
    const { last } = follow('standalone', host);
    await vi.advanceTimersByTimeAsync(119 * 500 - 1);
    expect(last()).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(last()?.error).toEqual(TIMEOUT_ERROR);
    expect(setup_translations().t('common:servicesDidNotStart', { seconds: TIMEOUT_SECONDS })).toBe(
      'Servisler 60 saniye içinde başlamadı. Uygulamayı kapatıp yeniden başlatın.',
    );
    expect(polls(host)).toBe(120);
  });
});
