// Saving a made PDF: through the desktop's save dialog in the window, as a download elsewhere.
import type { VostHost } from '../../../host/vostHost';

export type SaveOutcome = { kind: 'saved'; path: string } | { kind: 'downloaded' } | { kind: 'cancelled' };

/** Thrown with the text the user is shown. */
export class PdfSaveError extends Error {}

/** The base64 part of a data URL; an empty part is a failed conversion. */
export function base64OfDataUrl(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? '' : dataUrl.slice(comma + 1);
}

/** The user closed the dialog without a file: the host says so with "iptal" in its error. */
export function isCancel(error: unknown): boolean {
  const text = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
  return text.includes('iptal');
}

export function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '');
    reader.onerror = () => reject(reader.error ?? new Error(''));
    reader.readAsDataURL(blob);
  });
}

export interface SaveTexts {
  convertFailed: string;
  readFailed: string;
}

export async function savePdf(blob: Blob, name: string, host: VostHost | undefined, texts: SaveTexts, release = 10_000): Promise<SaveOutcome> {
  if (!host) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    // The browser may still be reading it a moment after the click.
    setTimeout(() => URL.revokeObjectURL(url), release);
    return { kind: 'downloaded' };
  }
  let dataUrl: string;
  try {
    dataUrl = await readAsDataUrl(blob);
  } catch (error) {
    const message = error instanceof Error && error.message ? error.message : texts.readFailed;
    throw new PdfSaveError(message);
  }
  const base64Data = base64OfDataUrl(dataUrl);
  if (base64Data === '') throw new PdfSaveError(texts.convertFailed);
  try {
    const path = await host.invoke('save_dialog_file', { base64Data, suggestedName: name });
    return { kind: 'saved', path: String(path) };
  } catch (error) {
    if (isCancel(error)) return { kind: 'cancelled' };
    throw error;
  }
}
