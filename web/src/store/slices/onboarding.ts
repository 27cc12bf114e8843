import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export interface OnboardingState {
  /** Ids of the guided tours the user has seen. */
  seenTours: string[];
}

export const initialOnboardingState: OnboardingState = { seenTours: [] };

const onboardingSlice = createSlice({
  name: 'onboarding',
  initialState: initialOnboardingState,
  reducers: {
    markTourSeen(state, action: PayloadAction<string>) {
      if (!state.seenTours.includes(action.payload)) state.seenTours.push(action.payload);
    },
    resetAllTours(state) {
      state.seenTours = [];
    },
  },
});

export const onboardingActions = onboardingSlice.actions;
export const onboardingReducer = onboardingSlice.reducer;
export default onboardingSlice;
