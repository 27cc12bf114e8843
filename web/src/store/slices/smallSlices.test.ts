import { afterEach, describe, expect, it, vi } from 'vitest';
import { turkishTextTranslator } from '../../domain/translationKeys';
import { initialLiveRatesState, liveRatesActions, liveRatesReducer } from './liveRates';
import { initialPersonnelState, personnelActions as p, personnelReducer } from './personnel';
import { initialPreferencesState, preferencesActions as pr, preferencesReducer } from './preferences';
import { type SavedBleDevice, blePrinterConfig, initialPrinterState, printerActions, printerReducer } from './printer';
import { RECEIPT_MARKUP_MODE, initialReceiptState, receiptActions, receiptReducer } from './receipt';
import { initialSettingsUserState, settingsUserActions as u, settingsUserReducer } from './settingsUser';

afterEach(() => vi.useRealTimers());

describe('settings/user', () => {
  it('names its actions after the slice "settings/user"', () => {
    expect(u.openCreateDialog.type).toBe('settings/user/openCreateDialog');
  });

  it.each([
    ['ADMIN', 'ADMIN'],
    ['OWNER', 'VIEWER'],
    ['CRAFTSMAN', 'CRAFTSMAN'],
  ])('editing a user with role %s shows role %s and an empty password', (role, shown) => {
    const s = [u.setFormPassword('secret'), u.openEditDialog({ id: 'u1', name: 'Ayşe', username: 'ayse', email: 'a@b.c', role })].reduce(
      settingsUserReducer,
      initialSettingsUserState,
    );
    expect(s).toMatchObject({ dialogOpen: true, editId: 'u1', formName: 'Ayşe', formUsername: 'ayse', formEmail: 'a@b.c', formRole: shown, formPassword: '' });
  });

  it('creating empties the form with role VIEWER', () => {
    const s = [u.openEditDialog({ id: 'u1', name: 'A', username: 'a', email: 'e', role: 'ADMIN' }), u.closeDialog(), u.openCreateDialog()].reduce(
      settingsUserReducer,
      initialSettingsUserState,
    );
    expect(s).toEqual({ ...initialSettingsUserState, dialogOpen: true });
    expect(settingsUserReducer(settingsUserReducer(s, u.setDeactivateTarget('x')), u.clearDeactivateTarget()).deactivateTarget).toBeNull();
  });
});

describe('personnel', () => {
  it('closing the dialog also clears the edited id', () => {
    const s = [p.openEdit('e1'), p.closeDialog()].reduce(personnelReducer, initialPersonnelState);
    expect(s).toEqual(initialPersonnelState);
    expect(personnelReducer(s, p.openCreate())).toMatchObject({ dialogOpen: true, editId: null });
  });
});

describe('preferences', () => {
  it('hydrates (none gives an empty object), patches and clears', () => {
    let s = preferencesReducer(initialPreferencesState, pr.hydratePreferences({ timezone: 'Asia/Baku', theme_mode: 'dark' }));
    s = preferencesReducer(s, pr.patchPreferences({ theme_mode: 'light' }));
    expect(s).toEqual({ timezone: 'Asia/Baku', theme_mode: 'light' });
    expect(preferencesReducer(s, pr.hydratePreferences(null))).toEqual({});
    expect(preferencesReducer(s, pr.clearPreferences())).toEqual({});
  });
});

describe('live rates', () => {
  it('takes all rates at once and stamps the local day of the update', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2025-03-05T22:30:00Z')); // already 6 March in Istanbul
    const { updatedAt: _u, ...rates } = initialLiveRatesState;
    const s = liveRatesReducer(initialLiveRatesState, liveRatesActions.updateLiveRates({ ...rates, gramTry: 3000.5, goldChangePct: 1.2 }));
    expect(s).toMatchObject({ gramTry: 3000.5, goldChangePct: 1.2, usdTry: null, updatedAt: '2025-03-06' });
  });
});

describe('receipt', () => {
  it('renders receipt markup by default and clears only the document', () => {
    expect(initialReceiptState).toEqual({ renderMode: RECEIPT_MARKUP_MODE, receiptMarkupDoc: null, transactionReceipt: null });
    const s = [receiptActions.setRenderMode('svg'), receiptActions.setReceiptMarkupDoc('[C]FİŞ'), receiptActions.clearReceiptData()].reduce(
      receiptReducer,
      initialReceiptState,
    );
    expect(s).toEqual({ renderMode: 'svg', receiptMarkupDoc: null, transactionReceipt: null });
  });

  it('keeps the transaction a receipt is open for until it is closed, then drops its document too', () => {
    const request = { id: 'tx-1', listQuery: { account_id: 'a-1', page: 2 } };
    const open = [receiptActions.openTransactionReceipt(request), receiptActions.setReceiptMarkupDoc('FİŞ')].reduce(receiptReducer, initialReceiptState);
    expect(open).toMatchObject({ transactionReceipt: request, receiptMarkupDoc: 'FİŞ' });
    expect(receiptReducer(open, receiptActions.closeTransactionReceipt())).toMatchObject({ transactionReceipt: null, receiptMarkupDoc: null });
  });
});

describe('printer', () => {
  const device: SavedBleDevice = {
    deviceId: 'AA:BB',
    deviceName: 'MTP-II',
    serviceUuid: '18f0',
    characteristicUuid: '2af1',
    paperPreset: '58mm',
    dotWidth: 384,
    codepage: 61,
    feedLines: 3,
    autoCut: false,
    fontTemplate: 'A',
  };

  it('saving a device prefers Bluetooth; clearing drops both', () => {
    const s = printerReducer(initialPrinterState, printerActions.saveBleDevice(device));
    expect(s).toEqual({ preferBle: true, savedDevice: device, runDotWidth: 576 });
    expect(printerReducer(s, printerActions.clearBleDevice())).toEqual(initialPrinterState);
    expect(printerReducer(s, printerActions.setPreferBle(false)).preferBle).toBe(false);
  });

  it('changes the font of the kept device only, and keeps the run dot width apart', () => {
    expect(printerReducer(initialPrinterState, printerActions.setBleFont('A'))).toEqual(initialPrinterState);
    const s = printerReducer(printerReducer(initialPrinterState, printerActions.saveBleDevice(device)), printerActions.setBleFont('B'));
    expect(s.savedDevice?.fontTemplate).toBe('B');
    expect(printerReducer(s, printerActions.setRunDotWidth(832)).runDotWidth).toBe(832);
    expect(printerReducer(s, printerActions.clearBleDevice()).runDotWidth).toBe(576);
  });

  it('turns the saved device into the local printer configuration', () => {
    const t = turkishTextTranslator();
    expect(blePrinterConfig(device, t)).toEqual({
      id: 'ble-local',
      name: 'MTP-II',
      connection: { type: 'ble', deviceId: 'AA:BB', deviceName: 'MTP-II', serviceUuid: '18f0', characteristicUuid: '2af1' },
      codepage: 61,
      paperPreset: '58mm',
      dotWidth: 384,
      autoCut: false,
      feedLines: 3,
      isDefault: true,
      createdAt: '',
    });
    const unnamed = blePrinterConfig({ ...device, deviceName: null, codepage: null, feedLines: undefined }, t);
    expect(unnamed.name).toBe('Bluetooth Yazıcı');
    expect(unnamed.connection).not.toHaveProperty('deviceName');
    expect(unnamed).not.toHaveProperty('codepage');
    expect(unnamed).not.toHaveProperty('feedLines');
  });
});
