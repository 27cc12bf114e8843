// The public face of the feature: the wizard's pure rules, for the screens that open it.
export * from './rules/entryRow';
export * from './rules/bulkRequest';
export * from './rules/rowsFrom';
export * from './rules/catalogue';
export * from './rules/memory';
export * from './rules/layout';
export * from './rules/typeOptions';
export { TransactionWizard } from './components/TransactionWizard';
export * from './rules/calculator';
export { GoldRateChips } from './components/RateChips';
