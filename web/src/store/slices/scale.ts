import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import { transactionActions } from './transaction';

import type { ConnectionStatus, ProtocolInfo, ScaleConfig, ScaleOverview, ScaleSettings, Weight } from '../../host/commands';

export type { ConnectionStatus, ProtocolInfo, ScaleConfig, ScaleOverview, ScaleSettings, Weight };
export type { WeightStatus, WeightUnit } from '../../host/commands';

export interface ScaleReading {
  reading: Weight;
  stale: boolean;
}

export interface ScaleState {
  hydrated: boolean;
  settings: ScaleSettings | null;
  protocols: ProtocolInfo[];
  settingsError: string | null;
  serviceError: string | null;
  statuses: Record<string, ConnectionStatus>;
  readings: Record<string, ScaleReading>;
  /** Grid rows whose weight is typed by hand. */
  manualOverrideRows: Record<string, true>;
}

export const initialScaleState: ScaleState = {
  hydrated: false,
  settings: null,
  protocols: [],
  settingsError: null,
  serviceError: null,
  statuses: {},
  readings: {},
  manualOverrideRows: {},
};


function prune(state: ScaleState): void {
  const configured = new Set((state.settings?.scales ?? []).map((s) => s.id));
  for (const id of Object.keys(state.statuses)) if (!configured.has(id)) delete state.statuses[id];
  for (const id of Object.keys(state.readings)) if (!configured.has(id)) delete state.readings[id];
}

function sameReading(a: Weight, b: Weight): boolean {
  return (
    a.micrograms === b.micrograms &&
    a.decimals === b.decimals &&
    a.unit === b.unit &&
    a.stable === b.stable &&
    a.status === b.status
  );
}

const scaleSlice = createSlice({
  name: 'scale',
  initialState: initialScaleState,
  reducers: {
    overviewLoaded(state, action: PayloadAction<ScaleOverview>) {
      const o = action.payload;
      state.hydrated = true;
      state.serviceError = null;
      state.settings = o.settings;
      state.protocols = o.protocols;
      state.settingsError = o.settingsError ?? null;
      state.statuses = o.statuses;
      prune(state);
    },
    overviewFailed(state, action: PayloadAction<string>) {
      state.serviceError = action.payload;
    },
    settingsChanged(state, action: PayloadAction<ScaleSettings>) {
      state.settings = action.payload;
      prune(state);
    },
    connectionChanged(state, action: PayloadAction<{ scaleId: string } & ConnectionStatus>) {
      const { scaleId, ...status } = action.payload;
      state.statuses[scaleId] = status as ConnectionStatus;
      if (status.status !== 'connected') delete state.readings[scaleId];
    },
    weightReceived(state, action: PayloadAction<{ scaleId: string; weight: Weight }>) {
      const { scaleId, weight } = action.payload;
      const current = state.readings[scaleId];
      // An unchanged reading keeps its object so that screens do not redraw for it.
      if (current && sameReading(current.reading, weight)) current.stale = false;
      else state.readings[scaleId] = { reading: weight, stale: false };
    },
    readingWentStale(state, action: PayloadAction<{ scaleId: string }>) {
      const current = state.readings[action.payload.scaleId];
      if (current) current.stale = true;
    },
    manualOverrideSet(state, action: PayloadAction<{ rowId: string; enabled: boolean }>) {
      if (action.payload.enabled) state.manualOverrideRows[action.payload.rowId] = true;
      else delete state.manualOverrideRows[action.payload.rowId];
    },
    manualOverridesCleared(state) {
      state.manualOverrideRows = {};
    },
  },
  extraReducers: (builder) => {
    builder.addCase(transactionActions.closeWizard, (state) => {
      state.manualOverrideRows = {};
    });
  },
});

export const scaleActions = scaleSlice.actions;
export const scaleReducer = scaleSlice.reducer;
export default scaleSlice;

export const DEFAULT_STALE_AFTER_MS = 3000;

export function selectAutoFill(state: ScaleState): boolean {
  return state.settings?.autoFill ?? false;
}

export function selectStaleAfterMs(state: ScaleState): number {
  return state.settings?.staleAfterMs ?? DEFAULT_STALE_AFTER_MS;
}

export function selectHasScales(state: ScaleState): boolean {
  return (state.settings?.scales.length ?? 0) > 0;
}

/** The scale whose id is `activeId`, else the first one. */
export function selectActiveScale(state: ScaleState): ScaleConfig | null {
  const scales = state.settings?.scales ?? [];
  return scales.find((s) => s.id === state.settings?.activeId) ?? scales[0] ?? null;
}

export function selectActiveStatus(state: ScaleState): ConnectionStatus {
  const active = selectActiveScale(state);
  return (active && state.statuses[active.id]) || { status: 'disconnected' };
}

export function selectActiveReading(state: ScaleState): Weight | null {
  const active = selectActiveScale(state);
  return (active && state.readings[active.id]?.reading) || null;
}

export function selectActiveReadingStale(state: ScaleState): boolean {
  const active = selectActiveScale(state);
  return (active && state.readings[active.id]?.stale) || false;
}
