// What a scale event must hold to be taken: the native side is trusted to send its own shapes,
// but a payload that does not hold together is dropped rather than put in the store.
import type { ConnectionStatus, DiagnosticEntry, HostEvents, Weight } from '../../../host/commands';

const UNITS = new Set(['g', 'kg', 'mg', 'ct', 'oz', 'ozt', 'dwt', 'lb']);
const STATUSES = new Set(['ok', 'overload', 'underload']);

const is_object = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const is_text = (v: unknown): v is string => typeof v === 'string';

export function valid_weight(w: unknown): w is Weight {
  return (
    is_object(w) &&
    Number.isSafeInteger(w.micrograms) &&
    Number.isInteger(w.decimals) &&
    (w.decimals as number) >= 0 &&
    (w.decimals as number) <= 6 &&
    UNITS.has(w.unit as string) &&
    typeof w.stable === 'boolean' &&
    STATUSES.has(w.status as string)
  );
}

export function valid_weight_event(p: unknown): p is { scaleId: string; weight: Weight } {
  return is_object(p) && is_text(p.scaleId) && p.scaleId !== '' && valid_weight(p.weight);
}

export function valid_status(p: unknown): p is ConnectionStatus {
  if (!is_object(p)) return false;
  if (p.status === 'connecting' || p.status === 'connected') return true;
  return p.status === 'disconnected' && (p.reason === undefined || p.reason === null || is_text(p.reason));
}

export function valid_connection(p: unknown): p is { scaleId: string } & ConnectionStatus {
  return is_object(p) && is_text(p.scaleId) && p.scaleId !== '' && valid_status(p);
}

export function valid_diagnostic(p: unknown): p is { scaleId: string } & DiagnosticEntry {
  return is_object(p) && is_text(p.scaleId) && is_text(p.at) && is_text(p.direction) && is_text(p.hex) && is_text(p.ascii);
}

export function valid_discovery(p: unknown): p is HostEvents['scale-discovery'] {
  return is_object(p) && is_text(p.port) && typeof p.baudRate === 'number' && Number.isFinite(p.baudRate);
}
