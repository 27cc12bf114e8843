import { describe, expect, it } from 'vitest';
import type { DeviceCandidate, ScaleConfig, SerialPortInfo } from '../../../host/commands';
import {
  append_diagnostic,
  config_from_candidate,
  describeSerialSettings,
  diagnostics_copy_text,
  diagnostic_time,
  formatScaleError,
  live_figure_text,
  port_choices,
  port_label,
  protocol_options,
  transport_text,
  validate_scale_config,
  new_scale_config,
} from './scaleText';

const t = (key: string, v?: Record<string, string | number>) => (v ? `${key}${JSON.stringify(v)}` : key);

describe('scale error text', () => {
  it.each<[unknown, string]>([
    [{ kind: 'portBusy', code: 'SCALE-103', message: 'terazi araması sürüyor' }, 'SCALE-103 · scale:errPortBusy: terazi araması sürüyor'],
    [{ kind: 'timeout', code: 'SCALE-108', message: '' }, 'SCALE-108 · scale:errTimeout'],
    [{ kind: 'martian', code: 'SCALE-199', message: 'x' }, 'SCALE-199 · scale:errIo: x'],
    [new Error('no desktop window'), 'no desktop window'],
    ['bare text', 'bare text'],
    [{ code: 5 }, 'scale:errIo'],
    [undefined, 'scale:errIo'],
  ])('%j', (error, text) => {
    expect(formatScaleError(error, t)).toBe(text);
  });
});

describe('scale texts', () => {
  it.each<[Parameters<typeof describeSerialSettings>[0], string]>([
    [{ baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 }, '9600 baud'],
    [{ baudRate: 9600, dataBits: 7, parity: 'even', stopBits: 1 }, '9600 baud · 7E1'],
    [{ baudRate: 2400, dataBits: 8, parity: 'odd', stopBits: 2 }, '2400 baud · 8O2'],
  ])('serial line %j', (s, text) => expect(describeSerialSettings(s)).toBe(text));

  it('names transports and ports as the cards and the form show them', () => {
    const hid = { ...new_scale_config('a'), transport: { type: 'hid', path: '/dev/hidraw0', vid: 0x0eb8, pid: 0x0a21 } };
    const serial = { ...new_scale_config('b'), transport: { type: 'serial', port: 'COM3', settings: { baudRate: 9600, dataBits: 7, parity: 'even', stopBits: 1 } } };
    expect([transport_text(hid), transport_text(serial)]).toEqual(['HID 0EB8:0A21', 'COM3 · 9600 baud · 7E1']);
    const ports: SerialPortInfo[] = [
      { name: '/dev/ttyUSB0', kind: { type: 'usb', vid: '67b', pid: '2303', manufacturer: 'Prolific', product: 'USB-Serial' } },
      { name: '/dev/ttyUSB1', kind: { type: 'usb' } },
      { name: '/dev/rfcomm0', kind: { type: 'bluetooth' } },
      { name: '/dev/ttyS1', kind: { type: 'pci' } },
    ];
    expect(ports.map(port_label)).toEqual(['/dev/ttyUSB0 — Prolific USB-Serial (067B:2303)', '/dev/ttyUSB1 — USB (0000:0000)', '/dev/rfcomm0 — Bluetooth', '/dev/ttyS1']);
    expect(port_choices(ports, '/dev/ttyACM9').map((p) => p.name)[0]).toBe('/dev/ttyACM9');
    expect(port_choices(ports, '/dev/ttyUSB1')).toBe(ports);
  });

  it('offers an unknown protocol first and no HID protocol for serial', () => {
    const protocols = [
      { id: 'generic-ascii', name: 'Generic ASCII', supportsTare: false },
      { id: 'hid-pos', name: 'HID POS', supportsTare: false },
      { id: 'and-fx', name: 'A&D FX', supportsTare: true },
    ];
    const serial = { ...new_scale_config('a'), protocol: 'custom-x' };
    expect(protocol_options(serial, protocols).map((p) => p.id)).toEqual(['custom-x', 'generic-ascii', 'and-fx']);
    const hid: ScaleConfig = { ...new_scale_config('b'), protocol: 'hid-pos', transport: { type: 'hid', path: 'p' } };
    expect(protocol_options(hid, protocols).map((p) => p.id)).toEqual(['generic-ascii', 'hid-pos', 'and-fx']);
  });

  it('makes a configuration from a candidate', () => {
    const hid: DeviceCandidate = { transport: { type: 'hid', path: '/dev/hidraw1' }, label: 'hidraw1', manufacturer: 'Dymo', confidence: 90, verdict: 'scale', evidence: [] };
    expect(config_from_candidate(hid, 'n1')).toMatchObject({ id: 'n1', name: 'Dymo', protocol: 'hid-pos', transport: { type: 'hid', path: '/dev/hidraw1', vid: 0, pid: 0 } });
    const settings = { baudRate: 2400, dataBits: 7, parity: 'even' as const, stopBits: 1 };
    const serial: DeviceCandidate = { transport: { type: 'serial', port: '/dev/ttyUSB0', settings }, label: 'ttyUSB0', vid: 0x67b, product: 'PL2303', confidence: 70, verdict: 'likely', evidence: [] };
    expect(config_from_candidate(serial, 'n2')).toMatchObject({ name: 'PL2303', protocol: 'generic-ascii', transport: { type: 'serial', port: '/dev/ttyUSB0', settings, vid: 0x67b } });
    expect(config_from_candidate(serial, 'n2').transport).not.toHaveProperty('pid');
  });

  it('validates a name and, for serial, a port', () => {
    expect(validate_scale_config({ ...new_scale_config('a'), name: '  ' })).toEqual({ name: 'scale:validationName', port: 'scale:validationPort' });
    expect(validate_scale_config({ ...new_scale_config('a'), name: 'Kasa', transport: { type: 'hid', path: 'p' } })).toEqual({});
  });

  it('shows the live figure with the reading decimals in grams and four in other units', () => {
    const w = { micrograms: 12_345_678, decimals: 2, stable: true, status: 'ok' as const, raw: '', at: '' };
    expect([live_figure_text({ ...w, unit: 'g' }), live_figure_text({ ...w, unit: 'ct' }), live_figure_text({ ...w, micrograms: 1_234_567_890, unit: 'g' })]).toEqual(['12,35', '12,3457', '1.234,57']);
  });
});

describe('diagnostics', () => {
  it('keeps the last 500 rows', () => {
    let list = Array.from({ length: 500 }, (_, i) => ({ at: String(i), direction: 'rx', hex: '', ascii: '', port: '' }));
    list = append_diagnostic(list, { at: 'new', direction: 'rx', hex: '', ascii: '', port: '' });
    expect([list.length, list[0]!.at, list[499]!.at]).toEqual([500, '1', 'new']);
  });

  it('copies tab-separated lines and shows a time that does not parse as received', () => {
    expect(diagnostics_copy_text([
      { at: 'a', direction: 'rx', hex: '41 42', ascii: 'AB', port: 'p' },
      { at: 'b', direction: 'tx', hex: '54', ascii: 'T', port: 'p' },
    ])).toBe('a\tRX\tAB\t41 42\nb\tTX\tT\t54');
    expect(diagnostic_time('dün')).toBe('dün');
    expect(diagnostic_time('2026-12-18T11:03:27.045Z')).toMatch(/^\d\d:03:27\.045$/);
  });
});
