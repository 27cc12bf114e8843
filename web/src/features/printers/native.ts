// The host's printer commands. In a plain browser each rejects: there is no printer there.
import type { BleDevice, CommandResult, HostCommand, InvokeArgs, PrinterConfig, SystemPrinter, UsbDevice } from '../../host/commands';
import { vost_host } from '../../host/vostHost';
import type { PrinterSetup } from './rules/printerRules';

function invoke<C extends HostCommand>(cmd: C, ...args: InvokeArgs<C>): Promise<CommandResult<C>> {
  const host = vost_host();
  return host ? host.invoke(cmd, ...args) : Promise.reject(new Error('no desktop window'));
}

/** A native failure's text: the host rejects with a bare text. */
export function native_message(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export const printerNative = {
  // The host reads the keys it knows and ignores the interface's own (feed lines, font).
  testPage: (setup: PrinterSetup) => invoke('print_test_page', { config: setup as unknown as PrinterConfig }),
  testTcp: (ip: string, port: number) => invoke('test_tcp_connection', { ip, port }),
  usb: (): Promise<UsbDevice[]> => invoke('discover_usb_printers'),
  system: (): Promise<Array<SystemPrinter & { isDefault?: boolean; port?: string; driver?: string }>> => invoke('discover_system_printers'),
  serialPorts: (): Promise<string[]> => invoke('list_serial_ports'),
  ble: (): Promise<BleDevice[]> => invoke('discover_ble_printers'),
};
