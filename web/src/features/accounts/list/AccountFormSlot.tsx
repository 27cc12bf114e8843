import type { Account } from '../../../domain/records';

export interface AccountFormSlotProps {
  open: boolean;
  /** The account to edit; null for a new one. */
  account: Account | null;
  onClose: () => void;
}

/** Where the account form opens for a new account or an edit. */
export function AccountFormSlot({ open, account }: AccountFormSlotProps) {
  if (!open) return null;
  return <div data-slot="account-form-pending" data-account-id={account?.id ?? ''} hidden />;
}
