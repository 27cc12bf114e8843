// Whether balances are shown: while another company is viewed, the override once set; otherwise
// the user's saved choice (hidden when it was never made).
import { useCallback } from 'react';
import { useGetUserPreferencesQuery, useUpdateUserPreferencesMutation } from '../../../api/endpoints/preferences';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { accountActions } from '../../../store/slices/account';
import { selectReadOnlyScope } from '../../../store/slices/auth';

export function balancesVisibleOf(viewingOther: boolean, override: boolean | null, preference: unknown): boolean {
  if (viewingOther && override !== null) return override;
  return preference === true;
}

export function useBalancesVisible(): { visible: boolean; toggle: () => void } {
  const dispatch = useAppDispatch();
  const viewingOther = useAppSelector(selectReadOnlyScope);
  const override = useAppSelector((s) => s.account.balancesVisibleOverride);
  const { data: prefs } = useGetUserPreferencesQuery();
  const [save] = useUpdateUserPreferencesMutation();
  const visible = balancesVisibleOf(viewingOther, override, prefs?.['balances_visible']);
  const toggle = useCallback(() => {
    if (viewingOther) dispatch(accountActions.setBalancesVisibleOverride(!visible));
    else save({ balances_visible: !visible }).catch(() => undefined);
  }, [viewingOther, visible, dispatch, save]);
  return { visible, toggle };
}
