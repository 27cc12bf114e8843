import type { Account } from '../../../domain/records';
import { AccountFormDialog } from '../form/AccountFormDialog';

export interface AccountFormSlotProps {
  open: boolean;
  /** The account to edit; null for a new one. */
  account: Account | null;
  onClose: () => void;
}

/** The account form for a new account or an edit; closing it, saved or not, ends the edit. */
export function AccountFormSlot({ open, account, onClose }: AccountFormSlotProps) {
  return <AccountFormDialog open={open} account={account} onOpenChange={(next) => !next && onClose()} />;
}
