// The balance PIN and the privacy locks: the gate of the vault and reports, the reveal of
// balances, the PIN dialog, and the idle screen lock the layout mounts.
export { BalancePinDialog } from './components/BalancePinDialog';
export { IdleLockVeil, IdleLockWatcher } from './components/IdleLock';
export { PinGatedArea } from './components/PinGatedArea';
export { useBalanceReveal } from './hooks/useBalanceReveal';
