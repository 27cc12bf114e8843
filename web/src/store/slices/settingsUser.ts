import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export interface SettingsUserState {
  dialogOpen: boolean;
  editId: string | null;
  deactivateTarget: unknown;
  formName: string;
  formUsername: string;
  formEmail: string;
  formRole: string;
  formPassword: string;
}

export const initialSettingsUserState: SettingsUserState = {
  dialogOpen: false,
  editId: null,
  deactivateTarget: null,
  formName: '',
  formUsername: '',
  formEmail: '',
  formRole: 'VIEWER',
  formPassword: '',
};

export interface EditedUser {
  id: string;
  name: string;
  username: string;
  email: string;
  role: string;
}

const settingsUserSlice = createSlice({
  name: 'settings/user',
  initialState: initialSettingsUserState,
  reducers: {
    openCreateDialog(state) {
      Object.assign(state, {
        editId: null,
        formName: '',
        formUsername: '',
        formEmail: '',
        formRole: 'VIEWER',
        formPassword: '',
        dialogOpen: true,
      });
    },
    openEditDialog(state, action: PayloadAction<EditedUser>) {
      const u = action.payload;
      state.editId = u.id;
      state.formName = u.name;
      state.formUsername = u.username;
      state.formEmail = u.email;
      // The owner's role is not offered in the form.
      state.formRole = u.role === 'OWNER' ? 'VIEWER' : u.role;
      state.formPassword = '';
      state.dialogOpen = true;
    },
    closeDialog(state) {
      state.dialogOpen = false;
    },
    setFormName(state, action: PayloadAction<string>) {
      state.formName = action.payload;
    },
    setFormUsername(state, action: PayloadAction<string>) {
      state.formUsername = action.payload;
    },
    setFormEmail(state, action: PayloadAction<string>) {
      state.formEmail = action.payload;
    },
    setFormRole(state, action: PayloadAction<string>) {
      state.formRole = action.payload;
    },
    setFormPassword(state, action: PayloadAction<string>) {
      state.formPassword = action.payload;
    },
    setDeactivateTarget(state, action: PayloadAction<unknown>) {
      state.deactivateTarget = action.payload;
    },
    clearDeactivateTarget(state) {
      state.deactivateTarget = null;
    },
  },
});

export const settingsUserActions = settingsUserSlice.actions;
export const settingsUserReducer = settingsUserSlice.reducer;
export default settingsUserSlice;
