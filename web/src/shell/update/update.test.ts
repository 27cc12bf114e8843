import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake_host, type FakeHost } from '../../test/fakeHost';
import type { UpdateInfo } from '../../store/slices/update';
import { manual_installer_url } from './manualInstaller';
import { format_percent, format_size } from './sizes';
import { UpdateController, type UpdateEnvironment } from './updateController';

const OFFER = { configured: true, update: { version: '0.3.0', body: 'Yenilikler\n- hızlı', date: '2026-12-01T10:00:00Z' } };

function controller(host: FakeHost, extra: Partial<UpdateEnvironment> = {}) {
  const detected: UpdateInfo[] = [];
  const log = { error: vi.fn() };
  const c = new UpdateController({
    host,
    onUpdate: (i) => detected.push(i),
    now: () => Date.now(),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (h) => clearInterval(h as number),
    log,
    ...extra,
  });
  return { c, detected, log };
}

const checks = (host: FakeHost) => host.calls.filter((x) => x.cmd === 'check_for_app_update').length;

describe('update checks', () => {
  beforeEach(() => void vi.useFakeTimers({ now: new Date('2026-12-17T09:00:00Z') }));
  afterEach(() => void vi.useRealTimers());

  it('reports an offered version; an unconfigured updater reports nothing', async () => {
    const host = fake_host({ check_for_app_update: OFFER });
    const { c, detected } = controller(host);
    await c.check();
    expect(detected).toEqual([OFFER.update]);
    expect(c.getSnapshot().configured).toBe(true);

    host.answers.set('check_for_app_update', { configured: false, update: OFFER.update });
    await c.check();
    expect(detected).toHaveLength(1);
    expect(c.getSnapshot().configured).toBe(false);
  });

  it('never runs two checks at a time; a failure goes to the console and changes nothing', async () => {
    let release!: (v: unknown) => void;
    const host = fake_host({ check_for_app_update: () => new Promise((r) => (release = r)) });
    const { c, log } = controller(host);
    const first = c.check();
    await c.check();
    expect(checks(host)).toBe(1);
    release(OFFER);
    await first;

    host.answers.set('check_for_app_update', () => Promise.reject('update check failed: offline'));
    await c.check();
    expect(log.error).toHaveBeenCalledWith('update check failed', 'update check failed: offline');
    expect(c.getSnapshot().configured).toBe(true);
  });

  it('checks at start, every 30 minutes, and on focus only when the last check is 300 s old', async () => {
    const host = fake_host({ check_for_app_update: { configured: true, update: null }, get_failed_update_attempt: null });
    const win = new EventTarget() as unknown as Window;
    const { c } = controller(host, { window: win });
    const stop = c.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(checks(host)).toBe(1);

    await vi.advanceTimersByTimeAsync(299_000);
    win.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(checks(host)).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    win.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(checks(host)).toBe(2);

    await vi.advanceTimersByTimeAsync(1800_000 - 300_000);
    expect(checks(host)).toBe(3);
    stop();
    await vi.advanceTimersByTimeAsync(1800_000);
    expect(checks(host)).toBe(3);
  });

  it('a clock that went back makes the next focus check run', async () => {
    const host = fake_host({ check_for_app_update: { configured: true, update: null } });
    let now = 1_000_000;
    const { c } = controller(host, { now: () => now });
    await c.check();
    now -= 60_000;
    await c.checkIfDue();
    expect(checks(host)).toBe(2);
  });
});

describe('installing', () => {
  it('goes through installing to ready, following the progress events, and clears a failed attempt first', async () => {
    let finish!: () => void;
    const host = fake_host({
      get_failed_update_attempt: { target_version: '0.3.0', attempted_at: '2026-12-16T08:00:00Z' },
      clear_failed_update_attempt: null,
      check_for_app_update: OFFER,
      install_app_update: () => new Promise<void>((r) => (finish = r)),
    });
    const { c } = controller(host);
    const stop = c.start();
    await vi.waitFor(() => expect(c.getSnapshot().failedAttempt?.target_version).toBe('0.3.0'));

    const installing = c.install();
    expect(c.getSnapshot()).toMatchObject({ phase: 'installing', progress: null, failedAttempt: null });
    await c.install();
    await vi.waitFor(() => expect(host.commands().filter((x) => x === 'install_app_update')).toHaveLength(1));
    expect(host.commands().indexOf('clear_failed_update_attempt')).toBeLessThan(host.commands().indexOf('install_app_update'));

    host.emit('app-update-download-progress', { downloaded_bytes: 512, total_bytes: 2048, progress_percent: 25 });
    expect(c.getSnapshot().progress).toEqual({ downloadedBytes: 512, totalBytes: 2048, percent: 25 });
    host.emit('app-update-download-progress', { downloaded_bytes: 3000, total_bytes: 2048, progress_percent: 146.4 });
    expect(c.getSnapshot().progress?.percent).toBe(100);
    host.emit('app-update-download-progress', { downloaded_bytes: 10, total_bytes: null, progress_percent: null });
    expect(c.getSnapshot().progress).toEqual({ downloadedBytes: 10, totalBytes: null, percent: 0 });
    host.emit('app-update-download-finished', null);
    expect(c.getSnapshot().phase).toBe('ready');
    finish();
    await installing;
    expect(c.getSnapshot().phase).toBe('ready');
    stop();
  });

  it.each([
    ['the install', 'install_app_update', 'update install failed', () => undefined],
    ['the restart', 'restart_after_app_update', 'restart after update failed', (c: UpdateController) => c.restart()],
  ])('a failure of %s sets phase error', async (_, cmd, line, then) => {
    const host = fake_host({ clear_failed_update_attempt: null, install_app_update: null });
    host.answers.set(cmd, () => Promise.reject('update install failed: bad signature'));
    const { c, log } = controller(host);
    await c.install();
    await then(c);
    expect(c.getSnapshot().phase).toBe('error');
    expect(log.error).toHaveBeenCalledWith(line, 'update install failed: bad signature');
  });
});

describe('sizes and installers', () => {
  it.each([
    [0, '0 B'],
    [-5, '0 B'],
    [1, '1,00 B'],
    [1023, '1023 B'],
    [1024, '1,00 KB'],
    [10 * 1024, '10,0 KB'],
    [150 * 1024 * 1024, '150 MB'],
    [99.996 * 1024 * 1024, '100,0 MB'],
    [5 * 1024 ** 4, '5120 GB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(format_size(bytes)).toBe(text);
  });

  it('writes the percentage to one decimal', () => {
    expect([0, 42.46, 100].map(format_percent)).toEqual(['0,0', '42,5', '100,0']);
  });

  it.each([
    ['online', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit', '/Brenvika-Online-macOS.dmg'],
    ['online', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit', '/Brenvika-Online-Setup.exe'],
    ['standalone', 'Windows NT 10.0', '/Brenvika-Offline-Setup.exe'],
    ['lan-client', 'Macintosh', '/Brenvika-Workshop-macOS.dmg'],
    ['mobile', 'Macintosh', null],
    ['default', 'Windows', null],
  ] as const)('%s on %s: %s', (edition, agent, path) => {
    const url = manual_installer_url(edition, agent);
    expect(url === null ? null : new URL(url).pathname).toBe(path);
  });
});
