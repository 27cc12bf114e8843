// Every command the page may invoke on the desktop host and every event it may listen to, with
// their argument, result and payload types. HOST_COMMANDS mirrors the host's own command table
// key for key; the build checks the two against each other (tools/host_commands), so this file
// imports nothing at run time.

// --- what crosses the door --------------------------------------------------------------------

export type WeightUnit = 'g' | 'kg' | 'mg' | 'ct' | 'oz' | 'ozt' | 'dwt' | 'lb';
export type WeightStatus = 'ok' | 'overload' | 'underload';

/** A reading as the native side sends it. */
export interface Weight {
  micrograms: number;
  decimals: number;
  unit: WeightUnit;
  stable: boolean;
  status: WeightStatus;
  raw: string;
  at: string;
}

export type ConnectionStatus =
  | { status: 'connecting' }
  | { status: 'connected' }
  | { status: 'disconnected'; reason?: string };

export interface ScaleConfig {
  id: string;
  name: string;
  transport: Record<string, unknown>;
  protocol: string;
  defaultUnit: WeightUnit;
  stability: { samples: number; toleranceUg: number };
  autoConnect: boolean;
}

export interface ScaleSettings {
  scales: ScaleConfig[];
  activeId?: string;
  autoFill: boolean;
  activeProbe: boolean;
  staleAfterMs: number;
}

export interface ProtocolInfo {
  id: string;
  name: string;
  supportsTare: boolean;
}

export interface ScaleOverview {
  settings: ScaleSettings;
  protocols: ProtocolInfo[];
  settingsError?: string | null;
  statuses: Record<string, ConnectionStatus>;
}

/** How a scale command failed; "code" is the SCALE-nnn number shown to the user. */
export interface ScaleError {
  kind: string;
  code: string;
  message: string;
}

export interface SerialSettings {
  baudRate: number;
  dataBits: number;
  parity: 'none' | 'even' | 'odd';
  stopBits: number;
}

export interface SerialPortInfo {
  name: string;
  kind: { type: 'usb'; vid?: string; pid?: string; manufacturer?: string; product?: string; serialNo?: string } | { type: 'bluetooth' | 'pci' | 'unknown' };
}

export interface DiagnosticEntry {
  at: string;
  direction: string;
  hex: string;
  ascii: string;
  port: string;
}

export interface DeviceCandidate {
  transport: { type: 'serial'; port: string; settings: SerialSettings } | { type: 'hid'; path: string };
  label: string;
  vid?: number;
  pid?: number;
  manufacturer?: string;
  product?: string;
  serialNo?: string;
  protocol?: string;
  confidence: number;
  verdict: 'scale' | 'likely' | 'unknown';
  evidence: Array<{ kind: string; name?: string; id?: string; count?: number }>;
  lastReading?: Weight;
}

export type PrinterConnection =
  | { type: 'usb'; vendorId: number; productId: number; manufacturer?: string | null; product?: string | null }
  | { type: 'serial'; port: string; baudRate: number }
  | { type: 'tcp'; ip: string; port: number }
  | { type: 'system'; name: string }
  | { type: 'ble'; deviceId: string; deviceName?: string | null; serviceUuid: string; characteristicUuid: string };

/** The printer a print command writes to. */
export interface PrinterConfig {
  id: string;
  name: string;
  connection: PrinterConnection;
  codepage?: number | null;
  paperPreset: '58mm' | '80mm' | '80mm_high' | '72mm' | 'custom';
  customPaper?: { paperMm: number; dpi: number } | null;
  dotWidth: number;
  autoCut: boolean;
  isDefault: boolean;
  createdAt: string;
}

export interface UsbDevice {
  vendorId: number;
  productId: number;
  manufacturer?: string;
  product?: string;
  serial?: string;
}

export interface DiscoveredNetworkPrinter {
  ip: string;
  port: number;
}

export interface BleDevice {
  id: string;
  name: string | null;
  rssi: number | null;
}

export interface SystemPrinter {
  name: string;
}

export type StartupStatus =
  | { status: 'pending' }
  | { status: 'ready' }
  | { status: 'error'; stage: string; message: string };

export interface DbConnectionInfo {
  host: string;
  port: number;
  user: string;
  database: string;
  config_file: string;
  data_dir: string;
  api_log: string;
  postgres_log: string;
}

export interface AppUpdateCheckResult {
  configured: boolean;
  update: { version: string; body: string | null; date: string | null } | null;
}

export interface FailedUpdateAttempt {
  target_version: string;
  attempted_at: string;
}

// --- the commands -----------------------------------------------------------------------------

/** Where the host runs a command: on its main thread, on its task pool, or its blocking pool. */
export type CommandMode = 'sync' | 'async' | 'blocking';

/** A key as the table lists it: an optional argument's key ends in "?". */
type ListedKey<Args> = { [K in keyof Args & string]-?: undefined extends Args[K] ? `${K}?` : K }[keyof Args & string];
type Unlisted<Args, Keys extends readonly string[]> = Exclude<ListedKey<Args>, Keys[number]>;

declare const types: unique symbol;
export interface CommandSpec<Args, Result> {
  mode: CommandMode;
  keys: readonly string[];
  /** Carries the argument and result types; never set. */
  readonly [types]?: { args: Args; result: Result };
}

/** A command taking `Args` (one key per field, every field listed) and answering `Result`. */
function command<Args extends object, Result>() {
  return <const Keys extends readonly ListedKey<Args>[]>(
    mode: CommandMode,
    keys: Keys & ([Unlisted<Args, Keys>] extends [never] ? unknown : { missing: Unlisted<Args, Keys> }),
  ): CommandSpec<Args, Result> => ({ mode, keys });
}

type None = Record<never, never>;
type ScaleId = { id: string };

export const HOST_COMMANDS = {
  // Application shell
  quit_app: command<None, null>()('sync', []),
  get_log_dir: command<None, string>()('sync', []),
  get_startup_state: command<None, StartupStatus>()('sync', []),
  get_db_connection_info: command<None, DbConnectionInfo>()('sync', []),
  take_pending_reset_token: command<None, string | null>()('sync', []),
  check_for_app_update: command<None, AppUpdateCheckResult>()('blocking', []),
  install_app_update: command<None, null>()('blocking', []),
  restart_after_app_update: command<None, null>()('sync', []),
  get_failed_update_attempt: command<None, FailedUpdateAttempt | null>()('sync', []),
  clear_failed_update_attempt: command<None, null>()('sync', []),
  start_google_id_login: command<None, true>()('sync', []),
  save_dialog_file: command<{ base64Data: string; suggestedName: string }, string>()('blocking', ['base64Data', 'suggestedName']),
  write_share_png: command<{ base64Data: string; filename: string }, string>()('async', ['base64Data', 'filename']),
  save_backup_file: command<{ base64Data: string; suggestedName: string }, string>()('blocking', ['base64Data', 'suggestedName']),

  // Scales (failures reject with a ScaleError)
  tare_scale: command<ScaleId, null>()('sync', ['id']),
  connect_scale: command<ScaleId, null>()('sync', ['id']),
  disconnect_scale: command<ScaleId, null>()('sync', ['id']),
  get_scale_status: command<ScaleId, ConnectionStatus>()('sync', ['id']),
  get_scale_diagnostics: command<ScaleId, DiagnosticEntry[]>()('sync', ['id']),
  set_scale_diagnostics_streaming: command<ScaleId & { enabled: boolean }, null>()('sync', ['id', 'enabled']),
  get_scale_overview: command<None, ScaleOverview>()('sync', []),
  save_scale_config: command<{ config: ScaleConfig }, ScaleSettings>()('sync', ['config']),
  remove_scale_config: command<ScaleId, ScaleSettings>()('sync', ['id']),
  // A null or absent id clears the active scale.
  set_active_scale: command<{ id: string | null }, ScaleSettings>()('sync', ['id']),
  set_scale_auto_fill: command<{ enabled: boolean }, ScaleSettings>()('sync', ['enabled']),
  list_scale_ports: command<None, SerialPortInfo[]>()('blocking', []),
  probe_scale_port: command<{ port: string; settings: SerialSettings }, DeviceCandidate>()('blocking', ['port', 'settings']),
  discover_scales: command<None, DeviceCandidate[]>()('blocking', []),

  // Printing
  print_test_page: command<{ config: PrinterConfig }, null>()('blocking', ['config']),
  print_raw_escpos: command<{ base64Escpos: string; config: PrinterConfig }, null>()('blocking', ['base64Escpos', 'config']),
  print_raw_escpos_mock: command<{ base64Escpos: string; writeFile: boolean }, string>()('async', ['base64Escpos', 'writeFile']),
  test_tcp_connection: command<{ ip: string; port: number }, boolean>()('blocking', ['ip', 'port']),
  discover_network_printers: command<{ subnet: string; port?: number | null }, DiscoveredNetworkPrinter[]>()('blocking', ['subnet', 'port?']),
  discover_usb_printers: command<None, UsbDevice[]>()('blocking', []),
  discover_system_printers: command<None, SystemPrinter[]>()('async', []),
  list_serial_ports: command<None, string[]>()('async', []),
  discover_ble_printers: command<None, BleDevice[]>()('blocking', []),
} as const;

export type HostCommand = keyof typeof HOST_COMMANDS;
type SpecOf<C extends HostCommand> = NonNullable<(typeof HOST_COMMANDS)[C][typeof types]>;
export type CommandArgs<C extends HostCommand> = SpecOf<C>['args'];
export type CommandResult<C extends HostCommand> = SpecOf<C>['result'];
/** The arguments after the name: none for a command without arguments. */
export type InvokeArgs<C extends HostCommand> = keyof CommandArgs<C> extends never ? [] : [args: CommandArgs<C>];

// --- the events -------------------------------------------------------------------------------

export interface HostEvents {
  'backend-ready': null;
  'startup-error': StartupStatus;
  'password-reset-token': { token: string };
  'google-login-success': { code: string; code_verifier: string; redirect_uri: string };
  'google-login-error': { message: string };
  'app-update-download-progress': { downloaded_bytes: number; total_bytes: number | null; progress_percent: number | null };
  'app-update-download-finished': null;
  'scale-weight': { scaleId: string; weight: Weight };
  'scale-connection': ConnectionStatus & { scaleId: string };
  'scale-diagnostic': DiagnosticEntry & { scaleId: string };
  'scale-discovery': { port: string; baudRate: number; phase: string };
  'log://log': { level: string; target: string; message: string };
}

export type HostEventName = keyof HostEvents;
