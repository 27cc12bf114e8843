import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import { calendarDateText } from '../../domain/dates';

export interface LiveRateFields {
  gramTry: number | null;
  gramUsd: number | null;
  ozUsd: number | null;
  usdTry: number | null;
  eurTry: number | null;
  silverGramTry: number | null;
  goldChangePct: number;
  usdChangePct: number;
  eurChangePct: number;
  silverChangePct: number;
  gramTryBuying: number | null;
  gramTrySelling: number | null;
  usdTryBuying: number | null;
  usdTrySelling: number | null;
  eurTryBuying: number | null;
  eurTrySelling: number | null;
}

export interface LiveRatesState extends LiveRateFields {
  /** The day of the last update, year-month-day. */
  updatedAt: string | null;
}

export const initialLiveRatesState: LiveRatesState = {
  gramTry: null,
  gramUsd: null,
  ozUsd: null,
  usdTry: null,
  eurTry: null,
  silverGramTry: null,
  goldChangePct: 0,
  usdChangePct: 0,
  eurChangePct: 0,
  silverChangePct: 0,
  updatedAt: null,
  gramTryBuying: null,
  gramTrySelling: null,
  usdTryBuying: null,
  usdTrySelling: null,
  eurTryBuying: null,
  eurTrySelling: null,
};

const liveRatesSlice = createSlice({
  name: 'liveRates',
  initialState: initialLiveRatesState,
  reducers: {
    updateLiveRates: {
      reducer(_state, action: PayloadAction<LiveRatesState>) {
        return action.payload;
      },
      prepare(rates: LiveRateFields) {
        return { payload: { ...rates, updatedAt: calendarDateText(new Date()) } };
      },
    },
  },
});

export const liveRatesActions = liveRatesSlice.actions;
export const liveRatesReducer = liveRatesSlice.reducer;
export default liveRatesSlice;
