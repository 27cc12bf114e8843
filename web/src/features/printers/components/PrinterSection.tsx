import { useState } from 'react';
import '../printers.css';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api';
import { useGetUserPreferencesQuery, useUpdateUserPreferencesMutation } from '../../../api/endpoints/preferences';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { blePrinterConfig, printerActions } from '../../../store/slices/printer';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { Switch } from '../../../ui/switch';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useDeletePrinterConfigMutation, useListPrinterConfigsQuery, useSavePrinterConfigMutation, useSetDefaultPrinterConfigMutation } from '../../settings';
import { native_message, printerNative } from '../native';
import { detail_label, font_of, font_target, kind_label, preset_label, type FontTemplate, type PrinterSetup } from '../rules/printerRules';
import { AddPrinterDialog } from './AddPrinterDialog';

async function test_print(setup: PrinterSetup, okKey: string, t: (k: string, v?: Record<string, string>) => string) {
  try {
    await printerNative.testPage(setup);
    show_toast('success', t(okKey));
  } catch (e) {
    show_error_toast(t('settings:testPrintFailed', { message: native_message(e) }));
  }
}

function ReceiptPreviewSwitch() {
  const { t } = useTranslation();
  const { data } = useGetUserPreferencesQuery();
  const [update] = useUpdateUserPreferencesMutation();
  const on = data?.['receipt_preview_after_save'] !== false;
  const change = async (next: boolean) => {
    try {
      await update({ receipt_preview_after_save: next }).unwrap();
      show_toast('success', t(next ? 'settings:receiptAfterSaveEnabled' : 'settings:receiptAfterSaveDisabled'));
    } catch {
      show_error_toast(t('settings:receiptAfterSaveSaveFailed'));
    }
  };
  return (
    <label className="bv-printer-switch" data-slot="receipt-preview-switch">
      <Switch checked={on} onCheckedChange={(next) => void change(next)} />
      <span>
        {t('settings:receiptAfterSaveTitle')}
        <span className="bv-muted">{t('settings:receiptAfterSaveHint')}</span>
      </span>
    </label>
  );
}

function FontSize({ stored }: { stored: PrinterSetup[] }) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { savedDevice, preferBle } = useAppSelector((s) => s.printer);
  const [save] = useSavePrinterConfigMutation();
  const target = font_target(stored, savedDevice, preferBle);
  const current = font_of(target);
  const choose = async (font: FontTemplate) => {
    if (!target || font === current) return;
    try {
      if (target.kind === 'ble') dispatch(printerActions.setBleFont(font));
      else await save({ ...target.printer, fontTemplate: font } as never).unwrap();
      show_toast('success', t('settings:receiptFontUpdated'));
    } catch (e) {
      show_error_toast(t('settings:receiptFontSaveFailedMsg', { message: error_message(e) }));
    }
  };
  const name = target ? (target.kind === 'ble' ? target.device.deviceName || t('common:bluetoothPrinter') : target.printer.name) : null;
  const choices: Array<[FontTemplate, string, string]> = [
    ['B', t('common:standard'), t('settings:fontDense')],
    ['A', t('settings:large'), t('settings:fontReadable')],
  ];
  return (
    <div data-slot="receipt-font" className="bv-printer-field">
      <span>{t('settings:receiptFontSize')}</span>
      <span className="bv-muted">
        {t('settings:receiptFontHint')} {name ? t('settings:forTarget', { name }) : t('settings:forDefaultPrinter')}
      </span>
      <div className="bv-printer-row" role="radiogroup">
        {choices.map(([font, label, note]) => (
          <Button key={font} type="button" size="sm" role="radio" aria-checked={current === font} variant={current === font ? 'default' : 'outline'} onClick={() => void choose(font)}>
            {label} · {note}
          </Button>
        ))}
      </div>
    </div>
  );
}

function BleCard() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { savedDevice, preferBle } = useAppSelector((s) => s.printer);
  if (!savedDevice) return null;
  const config = blePrinterConfig(savedDevice, { t });
  return (
    <div data-slot="ble-printer-card" className="bv-printer-card">
      <div className="bv-printer-card-head">
        <strong>{config.name}</strong>
        <Badge variant="info">{kind_label(config.connection, t)}</Badge>
      </div>
      <span className="bv-muted">{savedDevice.deviceId}</span>
      <span className="bv-muted">
        {preset_label(savedDevice.paperPreset, t)} · {`${savedDevice.dotWidth} dot`} · {`CP ${savedDevice.codepage ?? 8}`}
      </span>
      <div className="bv-printer-actions">
        <label className="bv-printer-switch">
          <Switch checked={preferBle} onCheckedChange={(on) => dispatch(printerActions.setPreferBle(on))} />
          {t('settings:printerUse')}
        </label>
        <Button type="button" size="sm" variant="outline" onClick={() => void test_print(config as unknown as PrinterSetup, 'settings:testPageSent', t)}>
          {t('settings:testPrint')}
        </Button>
        <Button
          type="button"
          size="sm"
          variant="ghost"
          onClick={() => {
            dispatch(printerActions.clearBleDevice());
            show_toast('success', t('settings:bluetoothPrinterRemoved'));
          }}
        >
          {t('common:remove')}
        </Button>
      </div>
    </div>
  );
}

function StoredPrinter({ printer }: { printer: PrinterSetup }) {
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState(false);
  const [setDefault] = useSetDefaultPrinterConfigMutation();
  const [remove] = useDeletePrinterConfigMutation();
  const makeDefault = async () => {
    try {
      await setDefault(printer.id).unwrap();
      show_toast('success', t('settings:defaultPrinterUpdated'));
    } catch {
      show_error_toast(t('settings:defaultPrinterFailed'));
    }
  };
  const drop = async () => {
    try {
      await remove(printer.id).unwrap();
      show_toast('success', t('settings:printerDeleted'));
    } catch {
      show_error_toast(t('errors:printerDeleteFailed'));
    }
    setConfirming(false);
  };
  return (
    <li data-slot="printer-card" data-printer-id={printer.id} data-default={printer.isDefault || undefined} className="bv-printer-card">
      <div className="bv-printer-card-head">
        <strong>{printer.name}</strong>
        <Badge variant="soft">{kind_label(printer.connection, t)}</Badge>
      </div>
      <span className="bv-muted">{detail_label(printer.connection)}</span>
      <span className="bv-muted">
        {preset_label(printer.paperPreset, t)} · {`${printer.dotWidth} dot`}
      </span>
      {confirming ? (
        <div className="bv-printer-actions" role="group">
          <span>{t('settings:areYouSure')}</span>
          <Button type="button" size="sm" variant="destructive" onClick={() => void drop()}>
            {t('common:delete')}
          </Button>
          <Button type="button" size="sm" variant="cancel" autoFocus onClick={() => setConfirming(false)}>
            {t('common:cancelAction')}
          </Button>
        </div>
      ) : (
        <div className="bv-printer-actions">
          <label className="bv-printer-switch">
            <Switch checked={printer.isDefault} disabled={printer.isDefault} onCheckedChange={(on) => on && void makeDefault()} />
            {t('settings:isDefault')}
          </label>
          <Button type="button" size="sm" variant="outline" onClick={() => void test_print(printer, 'settings:testPageSentOk', t)}>
            {t('settings:testPrint')}
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={() => setConfirming(true)}>
            {t('common:delete')}
          </Button>
        </div>
      )}
    </li>
  );
}

/** The receipt printers: the stored ones, this computer's Bluetooth printer, and their options. */
export function PrinterSection() {
  const { t } = useTranslation();
  const [adding, setAdding] = useState(false);
  const { data, isLoading } = useListPrinterConfigsQuery();
  const savedDevice = useAppSelector((s) => s.printer.savedDevice);
  const all = (data ?? []) as unknown as PrinterSetup[];
  const stored = all.filter((p) => p.connection.type !== 'ble');
  const hasPrinter = stored.length > 0 || savedDevice !== null;
  const addButton = (
    <Button type="button" onClick={() => setAdding(true)}>
      {t('settings:addPrinter')}
    </Button>
  );
  return (
    <section data-slot="printer-section" className="bv-printer-section">
      <header className="bv-printer-card-head">
        <div>
          <h3>{t('settings:printerTitle')}</h3>
          <p className="bv-muted">{t('settings:managePrintersHint')}</p>
        </div>
        {hasPrinter && addButton}
      </header>
      <ReceiptPreviewSwitch />
      {hasPrinter && <FontSize stored={all} />}
      <BleCard />
      {(stored.length > 0 || savedDevice === null) &&
        (isLoading ? (
          <p className="bv-muted">{t('settings:loadingPrinters')}</p>
        ) : stored.length === 0 ? (
          <div data-slot="printers-empty">
            <h4>{t('settings:noPrintersYet')}</h4>
            <p className="bv-muted">{t('settings:addThermalPrinterHint')}</p>
            {addButton}
          </div>
        ) : (
          <ul className="bv-printer-list">
            {stored.map((p) => (
              <StoredPrinter key={p.id} printer={p} />
            ))}
          </ul>
        ))}
      <AddPrinterDialog open={adding} onOpenChange={setAdding} />
    </section>
  );
}
