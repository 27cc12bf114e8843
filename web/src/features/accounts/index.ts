// The public face of the feature: what other features and the shell may use.
export * from './api';
export { AccountFormDialog, type AccountFormDialogProps } from './form/AccountFormDialog';
export { CompanyLinkPicker, type CompanyLinkPickerProps } from './form/CompanyLinkPicker';
