import { describe, expect, it } from 'vitest';
import type { SavedBleDevice } from '../../../store/slices/printer';
import { choose_printer, download_name, share_text, type StoredPrinter } from './printing';

const stored = (id: string, over: Partial<StoredPrinter> = {}): StoredPrinter => ({
  id,
  name: id,
  connection: { type: 'tcp', ip: '10.0.0.9', port: 9100 },
  paperPreset: '80mm',
  dotWidth: 576,
  autoCut: true,
  isDefault: false,
  createdAt: '',
  ...over,
});
const ble: SavedBleDevice = {
  deviceId: 'AA:BB',
  deviceName: 'MTP-II',
  serviceUuid: '18f0',
  characteristicUuid: '2af1',
  paperPreset: '58mm',
  dotWidth: 384,
  autoCut: false,
  fontTemplate: 'A',
};
const translator = { t: (key: string) => key };

describe('the printer of a receipt', () => {
  it.each([
    ['the preferred Bluetooth printer kept here', [stored('a', { isDefault: true })], ble, true, 'ble-local', 384, 'A'],
    ['the default stored one when Bluetooth is not preferred', [stored('a'), stored('b', { isDefault: true })], ble, false, 'b', 576, 'B'],
    ['the first stored one without a default', [stored('a', { fontTemplate: 'A' }), stored('b')], null, true, 'a', 576, 'A'],
    ['never a stored Bluetooth configuration', [stored('x', { connection: { type: 'ble', deviceId: 'X', serviceUuid: 's', characteristicUuid: 'c' }, isDefault: true }), stored('y')], null, false, 'y', 576, 'B'],
    // Its own width, not the run's 576: a saved 58 mm printer gets 42 columns, not 64.
    ['a stored 58 mm printer at its own width', [stored('n', { paperPreset: '58mm', dotWidth: 384 })], null, false, 'n', 384, 'B'],
    ['the run’s width for a printer without one', [stored('w', { dotWidth: 0 })], null, false, 'w', 832, 'B'],
  ] as const)('%s', (_, printers, device, preferBle, id, dots, template) => {
    const chosen = choose_printer(printers, device, preferBle, 832, translator);
    expect([chosen?.config.id, chosen?.dots, chosen?.fontTemplate]).toEqual([id, dots, template]);
  });

  it('is none without a stored or preferred printer', () => {
    expect(choose_printer([], ble, false, 576, translator)).toBeNull();
    expect(choose_printer([], null, true, 576, translator)).toBeNull();
  });

  it('keeps the stored configuration as it is', () => {
    const p = stored('a', { isDefault: true, feedLines: 3, codepage: 13, fontTemplate: 'A' });
    expect(choose_printer([p], null, false, 576, translator)?.config).toBe(p);
  });
});

describe('shared image', () => {
  it.each([
    ['Fiş #12', null, 'Fiş #12 - Brenvika Muhasebe', 'Fiş_#12.png'],
    ['Bakiye - Ali  Veli', 'Ali Veli', 'Ali Veli - Brenvika Muhasebe', 'Bakiye_-_Ali_Veli.png'],
    ['Personel-Ayşe-18.12.2026', '  ', 'Personel-Ayşe-18.12.2026 - Brenvika Muhasebe', 'Personel-Ayşe-18.12.2026.png'],
  ])('%s', (title, account, text, file) => {
    expect(share_text(title, account)).toBe(text);
    expect(download_name(title)).toBe(file);
  });
});
