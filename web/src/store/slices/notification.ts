import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import {
  type CrossCompanyPrefill,
  type Payload,
  type ProductInfo,
  type WorkshopPrefill,
  crossCompanyPrefill,
  productInfo,
  workshopPrefill,
} from '../../domain/notificationPrefill';
import { IS_ONLINE } from '../../edition';

/** Why an opened notification led nowhere, told in a dialog. */
export type ActivationNotice = 'noLinkedAccount' | 'subCompanyUnavailable';

export interface NotificationState {
  source: 'notification' | null;
  notificationPrefill: WorkshopPrefill | null;
  productInfo: ProductInfo | null;
  crossCompanyPrefill: CrossCompanyPrefill | null;
  reportNotification: unknown;
  processedNotification: unknown;
  activationNotice: ActivationNotice | null;
}

export const initialNotificationState: NotificationState = {
  source: null,
  notificationPrefill: null,
  productInfo: null,
  crossCompanyPrefill: null,
  reportNotification: null,
  processedNotification: null,
  activationNotice: null,
};

export interface SelectedNotificationPayload {
  type: string | null;
  payload: Payload | null;
  notificationId?: string | null;
  targetAccountId?: string | null;
  targetWorkshopId?: string | null;
}

type Stamped = SelectedNotificationPayload & { triggeredAt: number; online: boolean };

const notificationSlice = createSlice({
  name: 'notification',
  initialState: initialNotificationState,
  reducers: {
    _setSelectedNotificationPayload: {
      reducer(state, action: PayloadAction<Stamped>) {
        const { type, payload, triggeredAt, online } = action.payload;
        const target = {
          notificationId: action.payload.notificationId ?? null,
          targetAccountId: action.payload.targetAccountId ?? null,
          targetWorkshopId: action.payload.targetWorkshopId ?? null,
        };
        state.source = 'notification';
        state.notificationPrefill = workshopPrefill(type, payload, target, triggeredAt);
        state.productInfo = productInfo(payload);
        state.crossCompanyPrefill = crossCompanyPrefill(type, payload, target, triggeredAt, online);
      },
      // The time of making tells a consumer whether it already used this pre-fill.
      prepare(selected: SelectedNotificationPayload) {
        return { payload: { ...selected, triggeredAt: Date.now(), online: IS_ONLINE } };
      },
    },
    _clearSelectedNotificationPayload(state) {
      state.source = null;
      state.notificationPrefill = null;
      state.productInfo = null;
      state.crossCompanyPrefill = null;
    },
    _openReportNotification(state, action: PayloadAction<unknown>) {
      state.reportNotification = action.payload;
    },
    _closeReportNotification(state) {
      state.reportNotification = null;
    },
    _openProcessedNotification(state, action: PayloadAction<unknown>) {
      state.processedNotification = action.payload;
    },
    _closeProcessedNotification(state) {
      state.processedNotification = null;
    },
    _openActivationNotice(state, action: PayloadAction<ActivationNotice>) {
      state.activationNotice = action.payload;
    },
    _closeActivationNotice(state) {
      state.activationNotice = null;
    },
  },
});

export const notificationActions = notificationSlice.actions;
export const notificationReducer = notificationSlice.reducer;
export default notificationSlice;
