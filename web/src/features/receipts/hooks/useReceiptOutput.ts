// Printing and sharing the receipt in the receipt slice.
import { useCallback, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { vost_host } from '../../../host/vostHost';
import { play_sound } from '../../../sound/sounds';
import { useAppSelector } from '../../../store/hooks';
import { show_toast } from '../../../ui/toast';
import { base64_of, renderEscPos, renderSvg } from '../rules/escpos';
import { chars_per_line, download_name, share_text } from '../rules/printing';
import { useReceiptPrinter } from './useReceiptPrinter';

const MARGIN = 28;
const SCALE = 3;

function message_of(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The drawing on a white canvas with a margin on every side, three times its size, as PNG. */
async function png_of(svg: string): Promise<Blob> {
  const width = Number(/width="(\d+)px"/.exec(svg)?.[1] ?? 576);
  const height = Number(/height="(\d+)px"/.exec(svg)?.[1] ?? 0);
  const image = new Image();
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = (width + 2 * MARGIN) * SCALE;
  canvas.height = (height + 2 * MARGIN) * SCALE;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no canvas');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.scale(SCALE, SCALE);
  ctx.drawImage(image, MARGIN, MARGIN, width, height);
  return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no image'))), 'image/png'));
}

async function base64_of_blob(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const cancelled = (e: unknown) => e instanceof DOMException && e.name === 'AbortError';

export interface ReceiptOutput {
  markup: string | null;
  /** The preview's characters per line: by the chosen printer's font template. */
  previewSvg: string | null;
  print: () => Promise<void>;
  share: () => Promise<void>;
  sharing: boolean;
}

export function useReceiptOutput(open: boolean, printTitle: string, accountName?: string | null): ReceiptOutput {
  const { t } = useTranslation();
  const markup = useAppSelector((s) => s.receipt.receiptMarkupDoc);
  const { chosen, runDotWidth } = useReceiptPrinter(open);
  const [sharing, setSharing] = useState(false);
  const template = chosen?.fontTemplate ?? 'B';

  const previewSvg = useMemo(() => {
    if (!markup) return null;
    try {
      return renderSvg(markup, template === 'A' ? 48 : 64);
    } catch {
      return null;
    }
  }, [markup, template]);

  const print = useCallback(async () => {
    if (!markup) return;
    if (!chosen) {
      play_sound('error');
      show_toast('error', t('errors:noPrinterSaved'));
      return;
    }
    try {
      const bytes = renderEscPos(markup, {
        charsPerLine: chars_per_line(chosen.fontTemplate, chosen.dots),
        codepage: chosen.config.codepage ?? null,
        dotWidth: chosen.dots,
        feedLines: chosen.config.feedLines,
      });
      const host = vost_host();
      if (!host) throw new Error(t('receipt:expoGoPrint'));
      await host.invoke('print_raw_escpos', { base64Escpos: base64_of(bytes), config: chosen.config });
      play_sound('print');
      show_toast('success', t('receipt:sent'));
    } catch (e) {
      play_sound('error');
      show_toast('error', t('receipt:printFailed', { message: message_of(e) }));
    }
  }, [markup, chosen, t]);

  const share = useCallback(async () => {
    if (!markup) return;
    setSharing(true);
    try {
      const svg = renderSvg(markup, chars_per_line(template, chosen?.dots ?? runDotWidth));
      const png = await png_of(svg);
      const file = new File([png], 'fis.png', { type: 'image/png' });
      const text = share_text(printTitle, accountName);
      if (typeof navigator.canShare === 'function' && navigator.canShare({ files: [file] })) {
        await navigator.share({ files: [file], title: printTitle, text });
        play_sound('share');
        return;
      }
      const name = download_name(printTitle);
      const host = vost_host();
      if (host) await host.invoke('write_share_png', { base64Data: await base64_of_blob(png), filename: name });
      else {
        const url = URL.createObjectURL(png);
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(url), 0);
      }
      play_sound('share');
      show_toast('success', t('receipt:imageDownloaded'));
    } catch (e) {
      if (cancelled(e)) return;
      play_sound('error');
      show_toast('error', t('receipt:sharePrepFailed'));
    } finally {
      setSharing(false);
    }
  }, [markup, template, chosen, runDotWidth, printTitle, accountName, t]);

  return { markup, previewSvg, print, share, sharing };
}
