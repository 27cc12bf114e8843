// Step 2 of adding a printer: finding or typing the connection of the chosen kind.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { BleDevice, PrinterConnection, UsbDevice } from '../../../host/commands';
import { Button } from '../../../ui/button';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '../../../ui/collapsible';
import { TextInput } from '../../../ui/input';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { native_message, printerNative } from '../native';
import { hex4, preselect_system_printer, printer_address_valid, tcp_port_valid, tcp_port_value, usb_id_value } from '../rules/printerRules';

export type ConnectionKind = PrinterConnection['type'];

// The connections each step builds (kept out of the markup).
const system_connection = (name: string): PrinterConnection => ({ type: 'system', name });
const serial_connection = (port: string, baudRate: number): PrinterConnection => ({ type: 'serial', port, baudRate });
const tcp_connection = (ip: string, port: number): PrinterConnection => ({ type: 'tcp', ip, port });
const ble_connection = (d: BleDevice): PrinterConnection => ({ type: 'ble', deviceId: d.id, deviceName: d.name, serviceUuid: '18f0', characteristicUuid: '2af1' });
const USB_ID_PLACEHOLDERS = { vendor: '04B8', product: '0202' };

interface StepProps {
  onNext: (connection: PrinterConnection) => void;
  onBack: () => void;
}

function StepButtons({ onBack, next }: { onBack: () => void; next?: { enabled: boolean; go: () => void; label?: string } }) {
  const { t } = useTranslation();
  return (
    <div className="bv-printer-actions">
      <Button type="button" variant="outline" onClick={onBack}>
        {t('common:back')}
      </Button>
      {next && (
        <Button type="button" disabled={!next.enabled} onClick={next.go}>
          {next.label ?? t('common:next')}
        </Button>
      )}
    </div>
  );
}

function SystemStep({ onNext, onBack }: StepProps) {
  const { t } = useTranslation();
  const [printers, setPrinters] = useState<Awaited<ReturnType<typeof printerNative.system>> | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  useEffect(() => {
    let open = true;
    printerNative.system().then(
      (list) => {
        if (!open) return;
        setPrinters(list);
        setChosen(preselect_system_printer(list));
      },
      (e: unknown) => open && setError(native_message(e) || t('common:printerDiscoveryFailed')),
    );
    return () => {
      open = false;
    };
  }, [t]);
  return (
    <div data-slot="printer-system-step" className="bv-printer-step">
      {printers === null && error === null && <p className="bv-muted">{t('settings:scanningSystemPrinters')}</p>}
      {error !== null && <p role="alert">{error}</p>}
      {printers !== null && printers.length === 0 && (
        <>
          <p role="alert">{t('common:noPrinterInstalled')}</p>
          <p className="bv-muted">{t('settings:spoolerHint')}</p>
        </>
      )}
      {printers !== null && printers.length > 0 && (
        <ul className="bv-printer-choices" role="listbox">
          {printers.map((p) => (
            <li key={p.name} role="option" aria-selected={chosen === p.name}>
              <button type="button" onClick={() => setChosen(p.name)}>
                <strong>{p.name}</strong>
                <span className="bv-muted">{[p.port, p.driver].filter(Boolean).join(' · ')}</span>
                {p.isDefault && <span className="bv-muted">{t('settings:windowsDefault')}</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
      <Collapsible>
        <CollapsibleTrigger asChild>
          <Button type="button" variant="link">
            {t('settings:printerNotShown')}
          </Button>
        </CollapsibleTrigger>
        <CollapsibleContent className="bv-muted">
          <p>{t('settings:printerHint1')}</p>
          <p>{t('settings:spoolerRestartHint')}</p>
          <p>{t('settings:printerHint2')}</p>
        </CollapsibleContent>
      </Collapsible>
      <StepButtons
        onBack={onBack}
        next={{ enabled: chosen !== null, go: () => chosen && onNext(system_connection(chosen)), label: t('settings:configureSelectedPrinter') }}
      />
    </div>
  );
}

function UsbStep({ onNext, onBack }: StepProps) {
  const { t } = useTranslation();
  const [devices, setDevices] = useState<UsbDevice[]>([]);
  const [scanning, setScanning] = useState(false);
  const [picked, setPicked] = useState<UsbDevice | null>(null);
  const [manual, setManual] = useState(false);
  const [vid, setVid] = useState('');
  const [pid, setPid] = useState('');
  const scan = async () => {
    setScanning(true);
    try {
      setDevices(await printerNative.usb());
    } catch (e) {
      show_error_toast(t('settings:usbScanFailed', { message: native_message(e) }));
    }
    setScanning(false);
  };
  const vendorId = usb_id_value(vid);
  const productId = usb_id_value(pid);
  const next = (): PrinterConnection | null => {
    if (manual) return vendorId !== null && productId !== null ? { type: 'usb', vendorId, productId } : null;
    if (!picked) return null;
    return { type: 'usb', vendorId: picked.vendorId, productId: picked.productId, manufacturer: picked.manufacturer ?? null, product: picked.product ?? null };
  };
  const connection = next();
  return (
    <div data-slot="printer-usb-step" className="bv-printer-step">
      <Button type="button" variant="outline" disabled={scanning} onClick={() => void scan()}>
        {scanning ? t('settings:scanningPrinters') : t('settings:scanUsbPrinters')}
      </Button>
      <ul className="bv-printer-choices" role="listbox">
        {devices.map((d) => (
          <li key={`${d.vendorId}:${d.productId}:${d.serial ?? ''}`} role="option" aria-selected={!manual && picked === d}>
            <button type="button" onClick={() => (setPicked(d), setManual(false))}>
              <strong>{d.product || `VID:${hex4(d.vendorId)} / PID:${hex4(d.productId)}`}</strong>
              {d.manufacturer && <span className="bv-muted">{d.manufacturer}</span>}
            </button>
          </li>
        ))}
      </ul>
      <Button type="button" variant="link" onClick={() => setManual(true)}>
        {t('settings:notListedManualVidPid')}
      </Button>
      {manual && (
        <div className="bv-printer-row">
          <label className="bv-printer-field">
            <span>{t('settings:vendorIdHex')}</span>
            <TextInput value={vid} maxLength={4} placeholder={USB_ID_PLACEHOLDERS.vendor} aria-invalid={vid !== '' && vendorId === null ? true : undefined} onChange={(e) => setVid(e.target.value)} />
          </label>
          <label className="bv-printer-field">
            <span>{t('settings:productIdHex')}</span>
            <TextInput value={pid} maxLength={4} placeholder={USB_ID_PLACEHOLDERS.product} aria-invalid={pid !== '' && productId === null ? true : undefined} onChange={(e) => setPid(e.target.value)} />
          </label>
        </div>
      )}
      <StepButtons onBack={onBack} next={{ enabled: connection !== null, go: () => connection && onNext(connection) }} />
    </div>
  );
}

function BleStep({ onNext, onBack }: StepProps) {
  const { t } = useTranslation();
  const [devices, setDevices] = useState<BleDevice[]>([]);
  const [scanning, setScanning] = useState(false);
  const [picked, setPicked] = useState<BleDevice | null>(null);
  const scan = async () => {
    setScanning(true);
    try {
      const found = await printerNative.ble();
      setDevices(found);
      if (found.length === 0) show_toast('warning', t('settings:noBluetoothDevice'));
    } catch {
      show_error_toast(t('settings:bluetoothScanFailed'));
    }
    setScanning(false);
  };
  return (
    <div data-slot="printer-ble-step" className="bv-printer-step">
      <Button type="button" variant="outline" disabled={scanning} onClick={() => void scan()}>
        {scanning ? t('settings:scanningDevices') : t('settings:scanBluetoothPrinters')}
      </Button>
      <ul className="bv-printer-choices" role="listbox">
        {devices.map((d) => (
          <li key={d.id} role="option" aria-selected={picked?.id === d.id}>
            <button type="button" onClick={() => setPicked(d)}>
              <strong>{d.name ?? d.id}</strong>
              <span className="bv-muted">{d.id}</span>
              {d.rssi !== null && <span className="bv-muted">{`${d.rssi} dBm`}</span>}
            </button>
          </li>
        ))}
      </ul>
      <p className="bv-muted">{t('settings:blePrinterHint')}</p>
      <StepButtons
        onBack={onBack}
        next={{
          enabled: picked !== null,
          go: () => picked && onNext(ble_connection(picked)),
        }}
      />
    </div>
  );
}

const PRINTER_BAUDS = [9600, 19200, 38400, 115200];

function SerialStep({ onNext, onBack }: StepProps) {
  const { t } = useTranslation();
  const [ports, setPorts] = useState<string[]>([]);
  const [port, setPort] = useState('');
  const [baud, setBaud] = useState(9600);
  const refresh = async () => {
    try {
      setPorts(await printerNative.serialPorts());
    } catch (e) {
      show_error_toast(t('settings:portListFailed', { message: native_message(e) }));
    }
  };
  return (
    <div data-slot="printer-serial-step" className="bv-printer-step">
      <div className="bv-printer-row">
        <label className="bv-printer-field">
          <span>{t('settings:printerPort')}</span>
          <NativeSelect value={port} onChange={(e) => setPort(e.target.value)}>
            <NativeSelectOption value="">{t('scale:portPlaceholder')}</NativeSelectOption>
            {ports.map((p) => (
              <NativeSelectOption key={p} value={p}>
                {p}
              </NativeSelectOption>
            ))}
          </NativeSelect>
        </label>
        <Button type="button" variant="outline" onClick={() => void refresh()}>
          {t('settings:refreshPorts')}
        </Button>
      </div>
      <label className="bv-printer-field">
        <span>{t('settings:baudRate')}</span>
        <NativeSelect value={baud} onChange={(e) => setBaud(Number(e.target.value))}>
          {PRINTER_BAUDS.map((b) => (
            <NativeSelectOption key={b} value={b}>
              {b}
            </NativeSelectOption>
          ))}
        </NativeSelect>
      </label>
      <StepButtons onBack={onBack} next={{ enabled: port !== '', go: () => onNext(serial_connection(port, baud)) }} />
    </div>
  );
}

function TcpStep({ onNext, onBack }: StepProps) {
  const { t } = useTranslation();
  const [ip, setIp] = useState('');
  const [port, setPort] = useState('9100');
  const [result, setResult] = useState<boolean | null>(null);
  const [testing, setTesting] = useState(false);
  const ipValid = printer_address_valid(ip);
  const portValid = tcp_port_valid(port);
  const test = async () => {
    setTesting(true);
    // A failing call counts as a failed test.
    const ok = await printerNative.testTcp(ip.trim(), tcp_port_value(port)).then(
      (answer) => answer === true,
      () => false,
    );
    setResult(ok);
    setTesting(false);
  };
  return (
    <div data-slot="printer-tcp-step" className="bv-printer-step">
      <label className="bv-printer-field">
        <span>{t('settings:printerIpAddress')}</span>
        <TextInput
          value={ip}
          placeholder="192.168.1.100"
          aria-invalid={ip !== '' && !ipValid ? true : undefined}
          onChange={(e) => (setIp(e.target.value), setResult(null))}
        />
      </label>
      <label className="bv-printer-field">
        <span>{t('settings:printerPort')}</span>
        <TextInput value={port} inputMode="numeric" aria-invalid={!portValid ? true : undefined} onChange={(e) => (setPort(e.target.value), setResult(null))} />
      </label>
      <Button type="button" variant="outline" disabled={testing || !ipValid || !portValid} onClick={() => void test()}>
        {t('settings:testConnection')}
      </Button>
      {result === true && <p data-slot="printer-tcp-result" data-ok>{t('settings:connectionOk')}</p>}
      {result === false && (
        <p data-slot="printer-tcp-result" role="alert">
          {t('settings:connectionFailed')} — {t('settings:continueDespiteTest')}
        </p>
      )}
      <StepButtons onBack={onBack} next={{ enabled: ipValid && portValid, go: () => onNext(tcp_connection(ip.trim(), tcp_port_value(port))) }} />
    </div>
  );
}

export function ConnectionStep({ kind, ...props }: StepProps & { kind: ConnectionKind }) {
  switch (kind) {
    case 'system':
      return <SystemStep {...props} />;
    case 'usb':
      return <UsbStep {...props} />;
    case 'ble':
      return <BleStep {...props} />;
    case 'serial':
      return <SerialStep {...props} />;
    case 'tcp':
      return <TcpStep {...props} />;
  }
}
