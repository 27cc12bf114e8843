// The rules of the printer settings: dot widths, the typed fields and their limits, the labels
// of a configuration, and which printer the receipt font size applies to.
import type { PrinterConnection, SystemPrinter } from '../../../host/commands';
import type { PaperPreset, SavedBleDevice } from '../../../store/slices/printer';

export type FontTemplate = 'A' | 'B';

/** A printer configuration as the interface builds and the service keeps it. */
export interface PrinterSetup {
  id: string;
  name: string;
  connection: PrinterConnection;
  codepage?: number | null;
  paperPreset: PaperPreset;
  customPaper?: { paperMm: number; dpi: number } | null;
  dotWidth: number;
  autoCut: boolean;
  feedLines?: number | null;
  isDefault: boolean;
  createdAt: string;
  fontTemplate?: FontTemplate;
}

export const PRESETS: readonly PaperPreset[] = ['58mm', '80mm', '80mm_high', '72mm', 'custom'];
const PRESET_DOTS: Record<Exclude<PaperPreset, 'custom'>, number> = { '58mm': 384, '80mm': 576, '80mm_high': 832, '72mm': 568 };
export const DEFAULT_DOT_WIDTH = 576;
export const MAX_DOT_WIDTH = 1200;

/** The dot width of a preset; for "custom" the printable width of the paper at its dpi. */
export function dot_width(preset: PaperPreset, custom?: { paperMm: number; dpi: number } | null): number {
  if (preset !== 'custom') return PRESET_DOTS[preset];
  if (!custom) return DEFAULT_DOT_WIDTH;
  const raw = Math.floor(((custom.paperMm - 4) * custom.dpi) / 25.4);
  const eights = Math.floor(raw / 8) * 8;
  return Math.min(MAX_DOT_WIDTH, Math.max(8, eights));
}

export function dot_width_valid(width: number): boolean {
  return Number.isInteger(width) && width > 0 && width % 8 === 0 && width <= MAX_DOT_WIDTH;
}

/** A typed whole number, or null when the text holds none. */
function typed_integer(text: string): number | null {
  const m = /^\s*(-?\d+)/.exec(text);
  return m ? Number.parseInt(m[1]!, 10) : null;
}

/** The code page masked to 0..255; text that is no number gives 0. */
export function codepage_value(text: string): number {
  const n = typed_integer(text);
  return n === null ? 0 : n & 0xff;
}

/** Blank lines before the cut, clamped to 0..12. */
export function feed_lines_value(text: string): number {
  const n = typed_integer(text) ?? 0;
  return Math.min(12, Math.max(0, n));
}

/** The TCP port, 9100 when the text is no port number. */
export function tcp_port_value(text: string): number {
  const n = /^\s*\d+\s*$/.test(text) ? Number.parseInt(text, 10) : Number.NaN;
  return Number.isInteger(n) && n >= 1 && n <= 65535 ? n : 9100;
}

/** A typed port number must be 1 to 65535; text that is no number stands for 9100. */
export function tcp_port_valid(text: string): boolean {
  if (!/^\s*-?\d+\s*$/.test(text)) return true;
  const n = Number.parseInt(text, 10);
  return n >= 1 && n <= 65535;
}

/** A dotted IPv4 address or a host name; "999.1.1.1" is neither. */
export function printer_address_valid(text: string): boolean {
  const s = text.trim();
  if (s === '') return false;
  if (/^[\d.]+$/.test(s)) {
    const parts = s.split('.');
    return parts.length === 4 && parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) <= 255);
  }
  return /^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*$/.test(s);
}

/** A USB id typed in hexadecimal: 1 to 4 digits, else null ("4b8" is 1208). */
export function usb_id_value(text: string): number | null {
  return /^[0-9a-fA-F]{1,4}$/.test(text.trim()) ? Number.parseInt(text.trim(), 16) : null;
}

export const hex4 = (n: number): string => n.toString(16).toUpperCase().padStart(4, '0');

/** Paper width and dpi of custom paper as typed: 40 to 120 mm, 100 to 600 dpi. */
export function custom_paper_valid(paperMm: number, dpi: number): boolean {
  return Number.isInteger(paperMm) && paperMm >= 40 && paperMm <= 120 && Number.isInteger(dpi) && dpi >= 100 && dpi <= 600;
}

const PRESET_LABEL_KEYS: Record<PaperPreset, string> = {
  '58mm': 'settings:paper58',
  '80mm': 'settings:paper80',
  '80mm_high': 'common:paper80HiRes',
  '72mm': 'common:paper72',
  custom: 'common:custom',
};

export function preset_label(preset: string, t: (key: string) => string): string {
  const key = PRESET_LABEL_KEYS[preset as PaperPreset];
  return key ? t(key) : preset;
}

/** The kind label of a configuration in lists. */
export function kind_label(connection: PrinterConnection, t: (key: string) => string): string {
  switch (connection.type) {
    case 'usb':
      return 'USB';
    case 'serial':
      return t('settings:serialPortKind');
    case 'tcp':
      return t('settings:ethernetWifi');
    case 'system':
      return t('common:windowsPrinter');
    case 'ble':
      return 'Bluetooth';
  }
}

/** The detail line of a configuration in lists. */
export function detail_label(c: PrinterConnection): string {
  switch (c.type) {
    case 'usb':
      return `VID: ${hex4(c.vendorId)} / PID: ${hex4(c.productId)}`;
    case 'serial':
      return `${c.port} — ${c.baudRate} baud`;
    case 'tcp':
      return `${c.ip}:${c.port}`;
    case 'system':
      return c.name;
    case 'ble':
      return c.deviceName || c.deviceId;
  }
}

/** The printer the receipt font size applies to. */
export type FontTarget = { kind: 'ble'; device: SavedBleDevice } | { kind: 'stored'; printer: PrinterSetup } | null;

export function font_target(stored: PrinterSetup[], device: SavedBleDevice | null, preferBle: boolean): FontTarget {
  if (device && preferBle) return { kind: 'ble', device };
  const others = stored.filter((p) => p.connection.type !== 'ble');
  const chosen = others.find((p) => p.isDefault) ?? stored[0];
  return chosen ? { kind: 'stored', printer: chosen } : null;
}

export function font_of(target: FontTarget): FontTemplate {
  if (!target) return 'B';
  return (target.kind === 'ble' ? target.device.fontTemplate : target.printer.fontTemplate) ?? 'B';
}

const THERMAL_HINTS = ['xp-', 'xp-q900', 'xp-80', 'thermal', 'termal', 'receipt', 'pos'];

/** The system printer chosen first: the default, else a likely receipt printer, else the first. */
export function preselect_system_printer(printers: Array<SystemPrinter & { isDefault?: boolean }>): string | null {
  const chosen =
    printers.find((p) => p.isDefault) ?? printers.find((p) => THERMAL_HINTS.some((h) => p.name.toLowerCase().includes(h))) ?? printers[0];
  return chosen?.name ?? null;
}

export interface PaperForm {
  name: string;
  preset: PaperPreset;
  codepage: string;
  feedLines: string;
  paperMm: string;
  dpi: string;
  autoCut: boolean;
}

export const INITIAL_PAPER_FORM: PaperForm = { name: '', preset: '80mm', codepage: '61', feedLines: '0', paperMm: '80', dpi: '203', autoCut: true };

const whole = (text: string): number => (/^\s*\d+\s*$/.test(text) ? Number.parseInt(text, 10) : Number.NaN);

/** The dot width the form gives, or null when its custom paper is out of range. */
export function form_dot_width(form: PaperForm): number | null {
  if (form.preset !== 'custom') return dot_width(form.preset);
  const paperMm = whole(form.paperMm);
  const dpi = whole(form.dpi);
  if (!custom_paper_valid(paperMm, dpi)) return null;
  return dot_width('custom', { paperMm, dpi });
}

/** The configuration being built in the dialog; null while the name or the dot width is wrong. */
export function build_setup(form: PaperForm, connection: PrinterConnection, id: string, createdAt: string): PrinterSetup | null {
  const width = form_dot_width(form);
  if (form.name.trim() === '' || width === null || !dot_width_valid(width)) return null;
  const setup: PrinterSetup = {
    id,
    name: form.name.trim(),
    connection,
    codepage: codepage_value(form.codepage),
    paperPreset: form.preset,
    dotWidth: width,
    autoCut: form.autoCut,
    feedLines: feed_lines_value(form.feedLines),
    isDefault: false,
    createdAt,
    fontTemplate: 'B',
  };
  if (form.preset === 'custom') setup.customPaper = { paperMm: whole(form.paperMm), dpi: whole(form.dpi) };
  return setup;
}

/** A Bluetooth configuration as the device kept on this computer. */
export function ble_device_of(setup: PrinterSetup): SavedBleDevice | null {
  const c = setup.connection;
  if (c.type !== 'ble') return null;
  return {
    deviceId: c.deviceId,
    deviceName: c.deviceName || setup.name,
    serviceUuid: c.serviceUuid,
    characteristicUuid: c.characteristicUuid,
    paperPreset: setup.paperPreset,
    dotWidth: setup.dotWidth,
    codepage: setup.codepage ?? 8,
    feedLines: setup.feedLines ?? 0,
    autoCut: setup.autoCut,
  };
}
