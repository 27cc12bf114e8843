import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import { sessionEnded, setActiveCompany } from './auth';

export interface PrivacyLockState {
  balancesRevealed: boolean;
  vaultUnlocked: boolean;
  reportsUnlocked: boolean;
  screenLocked: boolean;
  /** When the screen was last unlocked (ms since the epoch). */
  screenUnlockedAt: number | null;
}

export const initialPrivacyLockState: PrivacyLockState = {
  balancesRevealed: false,
  vaultUnlocked: false,
  reportsUnlocked: false,
  screenLocked: false,
  screenUnlockedAt: null,
};

const privacyLockSlice = createSlice({
  name: 'privacyLock',
  initialState: initialPrivacyLockState,
  reducers: {
    revealBalances(state) {
      state.balancesRevealed = true;
    },
    hideBalances(state) {
      state.balancesRevealed = false;
    },
    unlockVault(state) {
      state.vaultUnlocked = true;
    },
    lockVault(state) {
      state.vaultUnlocked = false;
    },
    unlockReports(state) {
      state.reportsUnlocked = true;
    },
    lockReports(state) {
      state.reportsUnlocked = false;
    },
    lockScreen(state) {
      state.screenLocked = true;
      state.balancesRevealed = false;
      state.vaultUnlocked = false;
      state.reportsUnlocked = false;
    },
    unlockScreen: {
      reducer(state, action: PayloadAction<number>) {
        state.screenLocked = false;
        state.screenUnlockedAt = action.payload;
      },
      prepare(at?: number) {
        return { payload: at ?? Date.now() };
      },
    },
  },
  extraReducers: (builder) => {
    // Another company's figures, or none, must not stay open.
    builder.addCase(setActiveCompany, () => initialPrivacyLockState);
    builder.addCase(sessionEnded, () => initialPrivacyLockState);
  },
});

export const privacyLockActions = privacyLockSlice.actions;
export const privacyLockReducer = privacyLockSlice.reducer;
export default privacyLockSlice;
