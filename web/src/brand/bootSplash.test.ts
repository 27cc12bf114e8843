// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hide_boot_splash } from './bootSplash';

describe('hide_boot_splash', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame'] });
    document.body.innerHTML = '<div id="root"></div><div id="boot-splash"></div>';
  });
  afterEach(() => vi.useRealTimers());

  it('fades on the next frame and removes the splash 360 ms later', () => {
    hide_boot_splash();
    const splash = document.getElementById('boot-splash')!;
    expect(splash.classList.contains('boot-hide')).toBe(false);

    vi.advanceTimersToNextFrame();
    expect(splash.classList.contains('boot-hide')).toBe(true);

    vi.advanceTimersByTime(359);
    expect(document.getElementById('boot-splash')).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(document.getElementById('boot-splash')).toBeNull();
    expect(document.getElementById('root')).not.toBeNull();
  });

  it('does nothing when the splash is not there', () => {
    document.body.innerHTML = '<div id="root"></div>';
    hide_boot_splash();
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(1000);
    expect(document.body.innerHTML).toBe('<div id="root"></div>');
  });
});
