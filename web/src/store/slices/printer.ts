import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import type { Translator } from '../../domain/translationKeys';

export type PaperPreset = '58mm' | '80mm' | '80mm_high' | '72mm' | 'custom';

/** The one Bluetooth printer kept on this computer. */
export interface SavedBleDevice {
  deviceId: string;
  deviceName?: string | null;
  serviceUuid: string;
  characteristicUuid: string;
  paperPreset: PaperPreset;
  dotWidth: number;
  codepage?: number | null;
  feedLines?: number | null;
  autoCut: boolean;
  fontTemplate?: 'A' | 'B';
}

export interface PrinterState {
  preferBle: boolean;
  savedDevice: SavedBleDevice | null;
  /** The dot width receipts are drawn for on stored printers: the last saved printer's, this run only. */
  runDotWidth: number;
}

export const initialPrinterState: PrinterState = { preferBle: false, savedDevice: null, runDotWidth: 576 };

/** Both fields survive a restart (`persist:printer`). */
export const PRINTER_PERSISTED_KEYS = ['preferBle', 'savedDevice'] as const;

export const LOCAL_BLE_PRINTER_ID = 'ble-local';

export interface BlePrinterConfig {
  id: typeof LOCAL_BLE_PRINTER_ID;
  name: string;
  connection: {
    type: 'ble';
    deviceId: string;
    deviceName?: string;
    serviceUuid: string;
    characteristicUuid: string;
  };
  codepage?: number;
  paperPreset: PaperPreset;
  dotWidth: number;
  autoCut: boolean;
  feedLines?: number;
  isDefault: true;
  createdAt: '';
}

/** The saved device as the printer configuration the print commands take. */
export function blePrinterConfig(device: SavedBleDevice, translator: Pick<Translator, 't'>): BlePrinterConfig {
  const connection: BlePrinterConfig['connection'] = {
    type: 'ble',
    deviceId: device.deviceId,
    serviceUuid: device.serviceUuid,
    characteristicUuid: device.characteristicUuid,
  };
  if (device.deviceName) connection.deviceName = device.deviceName;
  const config: BlePrinterConfig = {
    id: LOCAL_BLE_PRINTER_ID,
    name: device.deviceName || translator.t('common:bluetoothPrinter'),
    connection,
    paperPreset: device.paperPreset,
    dotWidth: device.dotWidth,
    autoCut: device.autoCut,
    isDefault: true,
    createdAt: '',
  };
  if (typeof device.codepage === 'number') config.codepage = device.codepage;
  if (typeof device.feedLines === 'number') config.feedLines = device.feedLines;
  return config;
}

const printerSlice = createSlice({
  name: 'printer',
  initialState: initialPrinterState,
  reducers: {
    saveBleDevice(state, action: PayloadAction<SavedBleDevice>) {
      state.savedDevice = action.payload;
      state.preferBle = true;
    },
    clearBleDevice(state) {
      state.savedDevice = null;
      state.preferBle = false;
    },
    setPreferBle(state, action: PayloadAction<boolean>) {
      state.preferBle = action.payload;
    },
    setRunDotWidth(state, action: PayloadAction<number>) {
      state.runDotWidth = action.payload;
    },
    setBleFont(state, action: PayloadAction<'A' | 'B'>) {
      if (state.savedDevice) state.savedDevice.fontTemplate = action.payload;
    },
  },
});

export const printerActions = printerSlice.actions;
export const printerReducer = printerSlice.reducer;
export default printerSlice;
