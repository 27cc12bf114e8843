// The one REST cache of the interface. Families add their operations with injectEndpoints
// (src/api/endpoints/); every answer is cached under the operation's name and argument.
import { createApi } from '@reduxjs/toolkit/query/react';
import { api_base_query } from './baseQuery';

export const TAG_TYPES = [
  'RecoveryCodes',
  'Workshop',
  'Account',
  'AccountSummary',
  'Transaction',
  'Definition',
  'Product',
  'ProductKind',
  'LaborRate',
  'AccountNote',
  'Vault',
  'AuditLog',
  'Dashboard',
  'Lookup',
  'Company',
  'Backup',
  'Personnel',
  'Report',
  'Notification',
  'NotificationCount',
  'UserPreference',
  'PrinterConfig',
  'Me',
  'SubCompany',
  'AccountDeletion',
] as const;

export type TagType = (typeof TAG_TYPES)[number];
/** A whole tag type, or one id of it. */
export type Tag = TagType | { type: TagType; id: string | number };

/** Unused answers are dropped after this many seconds (getUserPreferences keeps its own). */
export const KEEP_UNUSED_SECONDS = 60;

export const vostApi = createApi({
  reducerPath: 'vostApi',
  baseQuery: api_base_query,
  tagTypes: TAG_TYPES,
  keepUnusedDataFor: KEEP_UNUSED_SECONDS,
  endpoints: () => ({}),
});

/** Drops every cached answer (start and end of a session, a switch of the viewed company). */
export const resetVostApi = () => vostApi.util.resetApiState();
