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
export { RiskCard } from './risk/RiskCard';
export { RiskExplainer, type RiskExplainerProps } from './risk/RiskExplainer';
export { RiskStamp } from './risk/RiskStamp';
export { TradeSummaryCards } from './risk/TradeSummaryCards';
export { risksByAccount } from './risk/riskRules';
export { hasTradeSummary } from './risk/tradeSummaryRules';
export { LaborRatesPanel, type LaborRatesPanelProps } from './labour/LaborRatesPanel';
export { laborRatesReachable } from './labour/laborRateRules';
