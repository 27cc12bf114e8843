// The public face of the feature: what other features and the shell may use.
export * from './api';
export { AccountsPage } from './list/AccountsPage';
export { AccountDetailPage } from './detail/AccountDetailPage';
export { AccountNotesPanel, type AccountNotesPanelProps } from './notes/AccountNotesPanel';
export {
  AccountScreenPartsProvider,
  type AccountScreenParts,
  type LockedLedgerProps,
  type ReceiptPreviewProps,
} from './parts';
export { AccountFormDialog, type AccountFormDialogProps } from './form/AccountFormDialog';
export { CompanyLinkPicker, type CompanyLinkPickerProps } from './form/CompanyLinkPicker';
