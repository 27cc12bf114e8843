// Which printer a receipt goes to, and how wide it is laid out there.
import type { PrinterConfig } from '../../../host/commands';
import { blePrinterConfig, type SavedBleDevice } from '../../../store/slices/printer';
import type { Translator } from '../../../domain/translationKeys';
import type { FontTemplate } from './markup';

/** A stored printer configuration as the service keeps it (the interface's own keys included). */
export type StoredPrinter = PrinterConfig & { feedLines?: number | null; fontTemplate?: FontTemplate };

export interface ChosenPrinter {
  config: StoredPrinter;
  /** The printable width in dots the receipt is laid out for. */
  dots: number;
  fontTemplate: FontTemplate;
}

/**
 * The printer of a receipt: this computer's Bluetooth printer when it is preferred, else the
 * default stored one, else the first. Its own dot width decides the layout when it has one; the
 * run's width (576 until a printer is saved in this run) only stands in for a printer without one.
 */
export function choose_printer(
  stored: readonly StoredPrinter[],
  ble: SavedBleDevice | null,
  preferBle: boolean,
  runDotWidth: number,
  translator: Pick<Translator, 't'>,
): ChosenPrinter | null {
  if (preferBle && ble) {
    const config = blePrinterConfig(ble, translator) as StoredPrinter;
    return { config, dots: ble.dotWidth, fontTemplate: ble.fontTemplate ?? 'B' };
  }
  const others = stored.filter((p) => p.connection?.type !== 'ble');
  const config = others.find((p) => p.isDefault) ?? others[0];
  if (!config) return null;
  const own = typeof config.dotWidth === 'number' && config.dotWidth > 0 ? config.dotWidth : null;
  return { config, dots: own ?? runDotWidth, fontTemplate: config.fontTemplate ?? 'B' };
}

/** Characters per line: 48 in font A, else the dots over 9 clamped to 24..80. */
export function chars_per_line(template: FontTemplate, dots: number): number {
  if (template === 'A') return 48;
  const n = Math.floor((Number.isFinite(dots) ? dots : 576) / 9);
  return Math.min(80, Math.max(24, n));
}

/** The share text under the image. */
export function share_text(printTitle: string, accountName?: string | null): string {
  return `${accountName && accountName.trim() !== '' ? accountName : printTitle} - Brenvika Muhasebe`;
}

/** The downloaded image's file name: white space runs as "_", then ".png". */
export function download_name(printTitle: string): string {
  return `${printTitle.replace(/\s+/g, '_')}.png`;
}
