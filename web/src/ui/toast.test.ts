import { beforeEach, describe, expect, it, vi } from 'vitest';

const shown = vi.hoisted(() => [] as [string, unknown][]);
vi.mock('sonner', () => {
  const record = (kind: string) => (text: unknown) => {
    shown.push([kind, text]);
    return shown.length;
  };
  return {
    Toaster: () => null,
    toast: { success: record('success'), error: record('error'), warning: record('warning'), info: record('info') },
  };
});

const { show_error_toast, show_toast } = await import('./toast');

beforeEach(() => {
  shown.length = 0;
});

describe('show_toast', () => {
  it('shows success, error and warning as such and any other kind as information', () => {
    for (const kind of ['success', 'error', 'warning', 'info', 'notice', '']) show_toast(kind, kind);
    expect(shown.map(([k]) => k)).toEqual(['success', 'error', 'warning', 'info', 'info', 'info']);
  });
});

describe('show_error_toast', () => {
  const failure = (error: unknown) => ({ status: 400, data: { error } });

  it.each([
    ['a text, unchanged', 'Bağlantı koptu', undefined, 'Bağlantı koptu'],
    ['the detail messages joined', failure({ message: 'Geçersiz', details: [{ message: 'Ad gerekli' }, { message: 'Kod gerekli' }] }), undefined, 'Ad gerekli, Kod gerekli'],
    ['the service message', failure({ code: 'X', message: 'Kayıt bulunamadı' }), undefined, 'Kayıt bulunamadı'],
    ['an exception', new Error('kaput'), undefined, 'kaput'],
    ['a transport failure with a fallback', { status: 'FETCH_ERROR', error: 'TypeError' }, 'Kaydedilemedi', 'Kaydedilemedi'],
    ['nothing useful', { status: 502, data: '<html>' }, undefined, 'İşlem başarısız oldu.'],
    ['no value at all', undefined, undefined, 'İşlem başarısız oldu.'],
  ])('%s', (_name, error, fallback, text) => {
    show_error_toast(error, fallback);
    expect(shown).toEqual([['error', text]]);
  });

  it('shows one failure once, however often it is reported', () => {
    const error = failure({ message: 'Kayıt bulunamadı' });
    expect(show_error_toast(error)).not.toBeNull();
    expect(show_error_toast(error)).toBeNull();
    expect(show_error_toast(Object.freeze(failure({ message: 'Başka' })))).not.toBeNull();
    // Texts carry no identity: the same text from two failures is two toasts.
    show_error_toast('Zaman aşımı');
    show_error_toast('Zaman aşımı');
    expect(shown.map(([, t]) => t)).toEqual(['Kayıt bulunamadı', 'Başka', 'Zaman aşımı', 'Zaman aşımı']);
  });
});
