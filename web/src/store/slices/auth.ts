import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import { sessionEnded } from '../../api/session';

export type Role = 'OWNER' | 'VIEWER' | 'CRAFTSMAN' | (string & {});

export interface AuthState {
  token: string | null;
  userId: string | null;
  name: string | null;
  role: Role | null;
  companyId: string | null;
  /** The branch being viewed; null while the user's own company is shown. */
  activeCompanyId: string | null;
}

export const initialAuthState: AuthState = {
  token: null,
  userId: null,
  name: null,
  role: null,
  companyId: null,
  activeCompanyId: null,
};

/** All six fields survive a restart (`persist:auth`). */
export const AUTH_PERSISTED_KEYS = ['token', 'userId', 'name', 'role', 'companyId', 'activeCompanyId'] as const;

const authSlice = createSlice({
  name: 'auth',
  initialState: initialAuthState,
  reducers: {
    sessionStarted(_state, action: PayloadAction<Partial<AuthState>>) {
      return { ...initialAuthState, ...action.payload };
    },
    currentUserUpdated(state, action: PayloadAction<{ name?: string | null }>) {
      if (action.payload.name) state.name = action.payload.name;
    },
    setActiveCompany(state, action: PayloadAction<string | null>) {
      const id = action.payload;
      state.activeCompanyId = id && id !== state.companyId ? id : null;
    },
  },
  extraReducers: (builder) => {
    builder.addCase(sessionEnded, () => initialAuthState);
  },
});

export const authActions = { ...authSlice.actions, sessionEnded };
export const { sessionStarted, currentUserUpdated, setActiveCompany } = authSlice.actions;
export { sessionEnded };
export const authReducer = authSlice.reducer;

type WithAuth = { auth: AuthState };
export const selectAuth = (state: WithAuth) => state.auth;
export const selectSignedIn = (state: WithAuth) => state.auth.token !== null;
export const selectRole = (state: WithAuth) => state.auth.role;
/** The user views a branch: everything is read-only there. */
export const selectReadOnlyScope = (state: WithAuth) =>
  state.auth.activeCompanyId !== null && state.auth.activeCompanyId !== state.auth.companyId;

export default authSlice;
