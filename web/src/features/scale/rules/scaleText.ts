// The texts and records the scale screens derive from the native shapes.
import type { DeviceCandidate, DiagnosticEntry, ProtocolInfo, ScaleConfig, SerialPortInfo, SerialSettings, Weight } from '../../../host/commands';
import { formatNumber } from '../../../domain/numberFormat';
import { micrograms_text } from './weightCell';

type T = (key: string, values?: Record<string, string | number>) => string;

const ERROR_KEYS: Record<string, string> = {
  portNotFound: 'scale:errPortNotFound',
  permissionDenied: 'scale:errPermissionDenied',
  portBusy: 'scale:errPortBusy',
  connectionFailed: 'scale:errConnectionFailed',
  unsupportedDevice: 'scale:errUnsupportedDevice',
  unsupportedProtocol: 'scale:errUnsupportedProtocol',
  invalidData: 'scale:errInvalidData',
  timeout: 'scale:errTimeout',
  deviceDisconnected: 'scale:errDeviceDisconnected',
  serialConfiguration: 'scale:errSerialConfiguration',
  parser: 'scale:errParser',
  notFound: 'scale:errNotFound',
  io: 'scale:errIo',
};

/** "SCALE-103 · Port meşgul: …" for a scale error; any other error by its own message. */
export function formatScaleError(error: unknown, t: T): string {
  if (typeof error === 'object' && error !== null) {
    const e = error as Record<string, unknown>;
    if (typeof e.kind === 'string' && typeof e.code === 'string' && typeof e.message === 'string') {
      const kind = t(ERROR_KEYS[e.kind] ?? 'scale:errIo');
      return `${e.code} · ${kind}${e.message !== '' ? `: ${e.message}` : ''}`;
    }
    if (typeof e.message === 'string' && e.message !== '') return e.message;
  }
  if (typeof error === 'string' && error !== '') return error;
  return t('scale:errIo');
}

const PARITY_LETTER = { none: 'N', even: 'E', odd: 'O' } as const;

/** "9600 baud", or "9600 baud · 7E1" for any line but 8N1. */
export function describeSerialSettings(s: SerialSettings): string {
  const line = `${s.dataBits}${PARITY_LETTER[s.parity] ?? '?'}${s.stopBits}`;
  return line === '8N1' ? `${s.baudRate} baud` : `${s.baudRate} baud · ${line}`;
}

const hex4 = (n: unknown): string => (typeof n === 'number' ? n : Number.parseInt(String(n ?? 0), 16) || 0).toString(16).padStart(4, '0').toUpperCase();

/** The grams of a reading in Turkish notation with `decimals` places (the reading's own unless given). */
export function reading_grams(w: Pick<Weight, 'micrograms' | 'decimals'>, decimals = w.decimals): string {
  return formatNumber(micrograms_text(w.micrograms, decimals), decimals);
}

/** The big figure of the scale tool: the reading's decimals for grams, four for other units. */
export function live_figure_text(w: Weight): string {
  return reading_grams(w, w.unit === 'g' ? w.decimals : 4);
}

function serial_settings_of(transport: Record<string, unknown>): SerialSettings | null {
  const s = transport.settings as SerialSettings | undefined;
  return s && typeof s.baudRate === 'number' ? s : null;
}

/** The card's transport text: "COM3 · 9600 baud" or "HID 0EB8:0A21". */
export function transport_text(config: ScaleConfig): string {
  const tr = config.transport;
  if (tr.type === 'hid') return `HID ${hex4(tr.vid)}:${hex4(tr.pid)}`;
  const settings = serial_settings_of(tr);
  return settings ? `${String(tr.port ?? '')} · ${describeSerialSettings(settings)}` : String(tr.port ?? '');
}

/** The tool header's port: the serial port, or "HID " and the vendor id in lower-case hex. */
export function tool_port_text(config: ScaleConfig): string {
  const tr = config.transport;
  if (tr.type === 'hid') return `HID ${(typeof tr.vid === 'number' ? tr.vid : 0).toString(16)}`;
  return String(tr.port ?? '');
}

export function protocol_name(id: string, protocols: ProtocolInfo[]): string {
  return protocols.find((p) => p.id === id)?.name ?? id;
}

/** The protocol choices of the form: its own first when the registry lacks it, no HID for serial. */
export function protocol_options(config: ScaleConfig, protocols: ProtocolInfo[]): ProtocolInfo[] {
  const list = protocols.some((p) => p.id === config.protocol) ? [...protocols] : [{ id: config.protocol, name: config.protocol, supportsTare: false }, ...protocols];
  return config.transport.type === 'serial' ? list.filter((p) => p.id !== 'hid-pos') : list;
}

/** A port choice of the form, by kind. */
export function port_label(p: SerialPortInfo): string {
  const k = p.kind;
  if (k.type === 'usb') {
    const names = [k.manufacturer, k.product].filter((s) => s).join(' ') || 'USB';
    return `${p.name} — ${names} (${hex4(k.vid)}:${hex4(k.pid)})`;
  }
  if (k.type === 'bluetooth') return `${p.name} — Bluetooth`;
  return p.name;
}

/** The listed ports, with a configured one the list lacks added first. */
export function port_choices(ports: SerialPortInfo[], configured: string): SerialPortInfo[] {
  if (configured === '' || ports.some((p) => p.name === configured)) return ports;
  return [{ name: configured, kind: { type: 'unknown' } }, ...ports];
}

export const DEFAULT_SERIAL: SerialSettings = { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 };
export const BAUD_RATES = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200];
export const UNITS = ['g', 'ct', 'kg', 'mg', 'oz', 'ozt', 'dwt', 'lb'] as const;

function fresh_id(): string {
  return globalThis.crypto?.randomUUID?.() ?? `scale-${Date.now()}`;
}

export function new_scale_config(id = fresh_id()): ScaleConfig {
  return {
    id,
    name: '',
    transport: { type: 'serial', port: '', settings: { ...DEFAULT_SERIAL } },
    protocol: 'generic-ascii',
    defaultUnit: 'g',
    stability: { samples: 5, toleranceUg: 2000 },
    autoConnect: true,
  };
}

/** A configuration made from a discovery candidate. */
export function config_from_candidate(c: DeviceCandidate, id = fresh_id()): ScaleConfig {
  const config = new_scale_config(id);
  config.name = c.product || c.manufacturer || c.label;
  if (c.transport.type === 'hid') {
    config.protocol = c.protocol || 'hid-pos';
    config.transport = { type: 'hid', path: c.transport.path, vid: c.vid ?? 0, pid: c.pid ?? 0, ...(c.serialNo ? { serialNo: c.serialNo } : {}) };
  } else {
    config.protocol = c.protocol || 'generic-ascii';
    config.transport = {
      type: 'serial',
      port: c.transport.port,
      settings: c.transport.settings,
      ...(c.vid !== undefined ? { vid: c.vid } : {}),
      ...(c.pid !== undefined ? { pid: c.pid } : {}),
      ...(c.serialNo ? { serialNo: c.serialNo } : {}),
    };
  }
  return config;
}

const EVIDENCE_KEYS: Record<string, string> = {
  knownVendor: 'scale:evidenceKnownVendor',
  knownProtocol: 'scale:evidenceKnownProtocol',
  validWeightFormat: 'scale:evidenceValidWeightFormat',
  unit: 'scale:evidenceUnit',
  repeatedReadings: 'scale:evidenceRepeatedReadings',
  stableReading: 'scale:evidenceStableReading',
  noData: 'scale:evidenceNoData',
};

export function evidence_text(e: DeviceCandidate['evidence'][number], t: T): string {
  const key = EVIDENCE_KEYS[e.kind];
  if (!key) return e.kind;
  return t(key, { name: e.name ?? '', id: e.id ?? '', count: e.count ?? 0 });
}

export const VERDICT_KEYS = { scale: 'scale:verdictScale', likely: 'scale:verdictLikely', unknown: 'scale:verdictUnknown' } as const;

/** A diagnostics time: local 24-hour time with milliseconds (14:03:27.045), else as received. */
export function diagnostic_time(at: string): string {
  const d = new Date(at);
  if (Number.isNaN(d.getTime())) return at;
  const hms = d.toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
  return `${hms}.${String(d.getMilliseconds()).padStart(3, '0')}`;
}

/** The copied diagnostics: one tab-separated line per entry. */
export function diagnostics_copy_text(entries: DiagnosticEntry[]): string {
  return entries.map((e) => [e.at, e.direction.toUpperCase(), e.ascii, e.hex].join('\t')).join('\n');
}

/** At most this many diagnostic rows are kept while watching live. */
export const DIAGNOSTICS_LIMIT = 500;

export function append_diagnostic(list: DiagnosticEntry[], entry: DiagnosticEntry): DiagnosticEntry[] {
  const next = list.length >= DIAGNOSTICS_LIMIT ? list.slice(list.length - DIAGNOSTICS_LIMIT + 1) : list.slice();
  next.push(entry);
  return next;
}

export interface ConfigFaults {
  name?: string;
  port?: string;
}

/** The form's checks on save and on test: a name, and a port for serial. */
export function validate_scale_config(c: ScaleConfig): ConfigFaults {
  const faults: ConfigFaults = {};
  if (c.name.trim() === '') faults.name = 'scale:validationName';
  if (c.transport.type === 'serial' && String(c.transport.port ?? '').trim() === '') faults.port = 'scale:validationPort';
  return faults;
}
