import { useState, type ReactNode } from 'react';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectReadOnlyScope } from '../../../store/slices/auth';
import { privacyLockActions } from '../../../store/slices/privacyLock';
import { useGetCompanyQuery } from '../../company';
import { BalancePinDialog } from '../components/BalancePinDialog';

/**
 * The eye button's behaviour: hide when shown; show at once for a branch without a PIN; else ask
 * for the PIN (or to make one). Render `dialog` beside the button.
 */
export function useBalanceReveal(): { revealed: boolean; toggle: () => void; dialog: ReactNode } {
  const dispatch = useAppDispatch();
  const revealed = useAppSelector((s) => s.privacyLock.balancesRevealed);
  const readOnly = useAppSelector(selectReadOnlyScope);
  const { data: company } = useGetCompanyQuery();
  const hasPin = company?.balance_pin_set === true;
  const [asking, setAsking] = useState(false);
  const toggle = () => {
    if (revealed) dispatch(privacyLockActions.hideBalances());
    else if (!hasPin && readOnly) dispatch(privacyLockActions.revealBalances());
    else setAsking(true);
  };
  const dialog = (
    <BalancePinDialog
      open={asking}
      onOpenChange={setAsking}
      mode={hasPin ? 'enter' : 'create'}
      onSuccess={() => dispatch(privacyLockActions.revealBalances())}
    />
  );
  return { revealed, toggle, dialog };
}
