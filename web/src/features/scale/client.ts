// The thin client over the host's scale commands and events. In a plain browser every call
// rejects: there is no scale there.
import type { CommandResult, HostCommand, HostEvents, InvokeArgs } from '../../host/commands';
import { vost_host, type VostHost } from '../../host/vostHost';
import type { ConnectionStatus, DeviceCandidate, DiagnosticEntry, ScaleConfig, SerialSettings, Weight } from '../../host/commands';
import { valid_connection, valid_diagnostic, valid_discovery, valid_weight_event } from './rules/events';

export type ScaleClient = ReturnType<typeof createScaleClient>;

/** The host's answer when the page is not inside the desktop window. */
export const NO_DESKTOP = 'no desktop window';

export function createScaleClient(host: () => VostHost | undefined = vost_host) {
  const invoke = <C extends HostCommand>(cmd: C, ...args: InvokeArgs<C>): Promise<CommandResult<C>> => {
    const h = host();
    return h ? h.invoke(cmd, ...args) : Promise.reject(new Error(NO_DESKTOP));
  };
  let discovery: Promise<DeviceCandidate[]> | null = null;
  return {
    overview: () => invoke('get_scale_overview'),
    /** Single-flight: a second call while one runs gets the same answer. */
    discover(): Promise<DeviceCandidate[]> {
      if (!discovery) {
        const running = invoke('discover_scales');
        discovery = running;
        const clear = () => {
          if (discovery === running) discovery = null;
        };
        running.then(clear, clear);
      }
      return discovery;
    },
    probePort: (port: string, settings: SerialSettings) => invoke('probe_scale_port', { port, settings }),
    listPorts: () => invoke('list_scale_ports'),
    saveConfig: (config: ScaleConfig) => invoke('save_scale_config', { config }),
    removeConfig: (id: string) => invoke('remove_scale_config', { id }),
    setActive: (id: string) => invoke('set_active_scale', { id }),
    setAutoFill: (enabled: boolean) => invoke('set_scale_auto_fill', { enabled }),
    connect: (id: string) => invoke('connect_scale', { id }),
    disconnect: (id: string) => invoke('disconnect_scale', { id }),
    tare: (id: string) => invoke('tare_scale', { id }),
    status: (id: string) => invoke('get_scale_status', { id }),
    diagnostics: (id: string) => invoke('get_scale_diagnostics', { id }),
    setDiagnosticsStreaming: (id: string, enabled: boolean) => invoke('set_scale_diagnostics_streaming', { id, enabled }),
  };
}

/** The one client of the page. */
export const scaleClient = createScaleClient();

export interface ScaleEventHandlers {
  weight?: (e: { scaleId: string; weight: Weight }) => void;
  connection?: (e: { scaleId: string } & ConnectionStatus) => void;
  diagnostic?: (e: { scaleId: string } & DiagnosticEntry) => void;
  discovery?: (e: HostEvents['scale-discovery']) => void;
}

/**
 * Listens to the scale events that have a handler; payloads that do not hold together are
 * dropped. The dispose function comes back at once: a listener whose set-up ends after it was
 * called is removed as soon as it arrives.
 */
export function subscribeScaleEvents(handlers: ScaleEventHandlers, host: () => VostHost | undefined = vost_host): () => void {
  const h = host();
  if (!h) return () => {};
  let disposed = false;
  const unlisteners: Array<() => void> = [];
  const listen = <E extends keyof HostEvents>(event: E, valid: (p: unknown) => p is HostEvents[E], handler: ((p: HostEvents[E]) => void) | undefined) => {
    if (!handler) return;
    h.listen(event, (e) => {
      if (!disposed && valid(e.payload)) handler(e.payload);
    }).then(
      (unlisten) => {
        if (disposed) unlisten();
        else unlisteners.push(unlisten);
      },
      () => {},
    );
  };
  listen('scale-weight', valid_weight_event, handlers.weight);
  listen('scale-connection', valid_connection, handlers.connection);
  listen('scale-diagnostic', valid_diagnostic, handlers.diagnostic);
  listen('scale-discovery', valid_discovery, handlers.discovery);
  return () => {
    disposed = true;
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };
}
