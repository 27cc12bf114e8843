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
  const failure = (message: string) => ({ status: 400, data: { error: { message } } });

  it('shows a text error as it is and any other value with the given text', () => {
    show_error_toast('Bağlantı koptu');
    show_error_toast(failure('Kayıt bulunamadı'), 'Kayıt bulunamadı');
    show_error_toast(undefined, 'İşlem başarısız oldu.');
    expect(shown).toEqual([
      ['error', 'Bağlantı koptu'],
      ['error', 'Kayıt bulunamadı'],
      ['error', 'İşlem başarısız oldu.'],
    ]);
  });

  it('shows one failure once, however often it is reported', () => {
    const error = failure('Kayıt bulunamadı');
    expect(show_error_toast(error, 'Kayıt bulunamadı')).not.toBeNull();
    expect(show_error_toast(error, 'Kayıt bulunamadı')).toBeNull();
    expect(show_error_toast(Object.freeze(failure('Başka')), 'Başka')).not.toBeNull();
    // Texts carry no identity: the same text from two failures is two toasts.
    show_error_toast('Zaman aşımı');
    show_error_toast('Zaman aşımı');
    expect(shown.map(([, t]) => t)).toEqual(['Kayıt bulunamadı', 'Başka', 'Zaman aşımı', 'Zaman aşımı']);
  });
});
