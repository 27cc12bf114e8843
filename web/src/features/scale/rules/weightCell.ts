// What the weight cell of an entry grid does with the active scale's reading, and the exact text
// a reading becomes in the cell.
import type { ConnectionStatus, Weight } from '../../../host/commands';

export type WeightCellMode = 'free' | 'disconnected' | 'live';
export type WeightCellBadge = 'none' | 'scaleOff' | 'override' | 'scale';
export type WeightCellIndicator = 'none' | 'overload' | 'underload' | 'stable' | 'measuring';

export interface WeightCellInputs {
  hasScales: boolean;
  autoFill: boolean;
  status: ConnectionStatus;
  reading: Weight | null;
  stale: boolean;
  focused: boolean;
  overridden: boolean;
}

export interface WeightCellDecision {
  mode: WeightCellMode;
  readOnly: boolean;
  /** The reading to write into the cell, or null. */
  apply: Weight | null;
  badge: WeightCellBadge;
  indicator: WeightCellIndicator;
}

const decide = (mode: WeightCellMode, badge: WeightCellBadge, indicator: WeightCellIndicator = 'none', apply: Weight | null = null): WeightCellDecision => ({
  mode,
  readOnly: mode === 'live',
  apply,
  badge,
  indicator,
});

/** The first of the eight rules that matches decides. */
export function weightCellMode(i: WeightCellInputs): WeightCellDecision {
  if (!i.hasScales || !i.autoFill) return decide('free', 'none');
  if (i.status.status !== 'connected') return decide('disconnected', 'scaleOff');
  if (i.overridden) return decide('free', 'override');
  const r = i.reading;
  if (!r || i.stale) return decide('free', 'scale');
  if (r.status !== 'ok') return decide('free', 'scale', r.status);
  if (r.micrograms <= 0) return decide('free', 'scale');
  const indicator = r.stable ? 'stable' : 'measuring';
  if (i.focused) return decide('live', 'scale', indicator, r.stable ? r : null);
  return decide('free', 'scale', indicator);
}

/**
 * Micrograms as an exact decimal text with `decimals` places, rounded half upwards, by integer
 * arithmetic only (1 234 500 µg with 2 decimals gives "1.23", 1 235 000 gives "1.24").
 */
export function micrograms_text(micrograms: number, decimals = 2): string {
  const d = Math.max(0, Math.min(6, Math.trunc(decimals)));
  const divisor = 10n ** BigInt(6 - d);
  const ug = BigInt(Math.trunc(micrograms));
  // Half upwards: floor((ug + divisor/2) / divisor), with floor for negatives too.
  const shifted = ug * 2n + divisor;
  const twice = divisor * 2n;
  let n = shifted / twice;
  if (shifted % twice !== 0n && shifted < 0n) n -= 1n;
  if (d === 0) return n.toString();
  const digits = (n < 0n ? -n : n).toString().padStart(d + 1, '0');
  return `${n < 0n ? '-' : ''}${digits.slice(0, -d)}.${digits.slice(-d)}`;
}
