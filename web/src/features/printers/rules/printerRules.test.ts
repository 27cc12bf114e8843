import { describe, expect, it } from 'vitest';
import type { PrinterConnection } from '../../../host/commands';
import type { SavedBleDevice } from '../../../store/slices/printer';
import {
  INITIAL_PAPER_FORM,
  ble_device_of,
  build_setup,
  codepage_value,
  detail_label,
  dot_width,
  dot_width_valid,
  feed_lines_value,
  font_of,
  font_target,
  preselect_system_printer,
  printer_address_valid,
  tcp_port_valid,
  tcp_port_value,
  usb_id_value,
  type PrinterSetup,
} from './printerRules';

describe('dot widths', () => {
  it.each<[Parameters<typeof dot_width>[0], { paperMm: number; dpi: number } | undefined, number]>([
    ['58mm', undefined, 384],
    ['80mm', undefined, 576],
    ['80mm_high', undefined, 832],
    ['72mm', undefined, 568],
    ['custom', { paperMm: 80, dpi: 203 }, 600],
    ['custom', { paperMm: 58, dpi: 203 }, 424],
    ['custom', { paperMm: 40, dpi: 100 }, 136],
    ['custom', { paperMm: 120, dpi: 600 }, 1200],
    ['custom', { paperMm: 4, dpi: 203 }, 8],
    ['custom', undefined, 576],
  ])('%s %j gives %i', (preset, custom, width) => {
    expect(dot_width(preset, custom)).toBe(width);
  });

  it.each([
    [576, true],
    [8, true],
    [1200, true],
    [0, false],
    [580, false],
    [1208, false],
    [-8, false],
  ])('%i valid: %s', (width, valid) => expect(dot_width_valid(width)).toBe(valid));
});

describe('typed printer fields', () => {
  it.each([
    ['61', 61],
    ['300', 44],
    ['-1', 255],
    ['abc', 0],
    ['', 0],
  ])('code page %j is %i', (text, value) => expect(codepage_value(text)).toBe(value));

  it.each([
    ['20', 12],
    ['-3', 0],
    ['4', 4],
    ['x', 0],
  ])('feed lines %j are %i', (text, value) => expect(feed_lines_value(text)).toBe(value));

  it.each([
    ['9100', 9100, true],
    ['abc', 9100, true],
    ['-5', 9100, false],
    ['0', 9100, false],
    ['70000', 9100, false],
    ['515', 515, true],
  ])('port %j is sent as %i (valid %s)', (text, value, valid) => {
    expect([tcp_port_value(text), tcp_port_valid(text)]).toEqual([value, valid]);
  });

  it.each([
    ['192.168.1.100', true],
    ['999.1.1.1', false],
    ['10.0.0', false],
    ['yazici.local', true],
    ['', false],
    ['a b', false],
  ])('address %j valid: %s', (text, valid) => expect(printer_address_valid(text)).toBe(valid));

  it.each([
    ['4b8', 1208],
    ['04B8', 0x04b8],
    ['xyz', null],
    ['12345', null],
    ['', null],
  ])('USB id %j is %j', (text, value) => expect(usb_id_value(text)).toBe(value));
});

describe('the configuration built in the dialog', () => {
  const tcp: PrinterConnection = { type: 'tcp', ip: '192.168.1.100', port: 9100 };

  it('takes the typed fields through their rules', () => {
    const setup = build_setup({ ...INITIAL_PAPER_FORM, name: ' Kasa ', codepage: '300', feedLines: '20', preset: 'custom', paperMm: '58', dpi: '203' }, tcp, 'id1', 'now');
    expect(setup).toEqual({
      id: 'id1',
      name: 'Kasa',
      connection: tcp,
      codepage: 44,
      paperPreset: 'custom',
      customPaper: { paperMm: 58, dpi: 203 },
      dotWidth: 424,
      autoCut: true,
      feedLines: 12,
      isDefault: false,
      createdAt: 'now',
      fontTemplate: 'B',
    });
  });

  it.each([
    ['no name', { name: '  ' }],
    ['1000 mm paper', { name: 'K', preset: 'custom' as const, paperMm: '1000' }],
    ['DPI 0', { name: 'K', preset: 'custom' as const, dpi: '0' }],
  ])('is refused with %s', (_what, change) => {
    expect(build_setup({ ...INITIAL_PAPER_FORM, ...change }, tcp, 'id', 'now')).toBeNull();
  });

  it('keeps a Bluetooth printer as the local device with its defaults', () => {
    const setup = build_setup({ ...INITIAL_PAPER_FORM, name: 'Cep', codepage: '' }, { type: 'ble', deviceId: 'AA:BB', serviceUuid: '18f0', characteristicUuid: '2af1' }, 'x', '')!;
    expect(ble_device_of({ ...setup, codepage: null, feedLines: null })).toEqual({
      deviceId: 'AA:BB',
      deviceName: 'Cep',
      serviceUuid: '18f0',
      characteristicUuid: '2af1',
      paperPreset: '80mm',
      dotWidth: 576,
      codepage: 8,
      feedLines: 0,
      autoCut: true,
    });
  });
});

describe('printer labels and choices', () => {
  it.each<[PrinterConnection, string]>([
    [{ type: 'usb', vendorId: 0x4b8, productId: 0x202 }, 'VID: 04B8 / PID: 0202'],
    [{ type: 'serial', port: '/dev/ttyS1', baudRate: 9600 }, '/dev/ttyS1 — 9600 baud'],
    [{ type: 'tcp', ip: '10.0.0.5', port: 9100 }, '10.0.0.5:9100'],
    [{ type: 'system', name: 'XP-80' }, 'XP-80'],
    [{ type: 'ble', deviceId: 'AA:BB', serviceUuid: '', characteristicUuid: '' }, 'AA:BB'],
  ])('detail of %j', (c, text) => expect(detail_label(c)).toBe(text));

  const stored = (name: string, isDefault: boolean, fontTemplate?: 'A' | 'B'): PrinterSetup => ({
    id: name,
    name,
    connection: { type: 'tcp', ip: '1.1.1.1', port: 9100 },
    paperPreset: '80mm',
    dotWidth: 576,
    autoCut: true,
    isDefault,
    createdAt: '',
    ...(fontTemplate ? { fontTemplate } : {}),
  });
  const device: SavedBleDevice = { deviceId: 'd', serviceUuid: '18f0', characteristicUuid: '2af1', paperPreset: '58mm', dotWidth: 384, autoCut: true, fontTemplate: 'A' };

  it.each<[string, PrinterSetup[], SavedBleDevice | null, boolean, string | null, string]>([
    ['the preferred Bluetooth printer', [stored('Ön', true)], device, true, 'd', 'A'],
    ['a Bluetooth printer not preferred yields to the default', [stored('Ön', false), stored('Arka', true, 'A')], device, false, 'Arka', 'A'],
    ['no default: the first', [stored('Ön', false), stored('Arka', false)], null, false, 'Ön', 'B'],
    ['only a Bluetooth printer, not preferred: none', [], device, false, null, 'B'],
  ])('font target: %s', (_what, list, ble, prefer, name, font) => {
    const target = font_target(list, ble, prefer);
    expect(target === null ? null : target.kind === 'ble' ? target.device.deviceId : target.printer.name).toBe(name);
    expect(font_of(target)).toBe(font);
  });

  it.each([
    [[{ name: 'Laser' }, { name: 'Office', isDefault: true }], 'Office'],
    [[{ name: 'Laser' }, { name: 'XP-Q900 Kasa' }], 'XP-Q900 Kasa'],
    [[{ name: 'Laser' }, { name: 'Fiş POS' }], 'Fiş POS'],
    [[{ name: 'Laser' }, { name: 'Office' }], 'Laser'],
    [[], null],
  ])('system printer chosen first among %j', (list, name) => expect(preselect_system_printer(list)).toBe(name));
});
