import { useLocation, useNavigate } from 'react-router';
import { useAppDispatch } from '../../../store/hooks';
import { transactionActions } from '../../../store/slices/transaction';
import { SHORTCUTS, useShortcut } from '../../shortcuts';
import { global_new_transaction_enabled } from '../rules/navigation';

/** The layout's global shortcuts: the transaction wizard and moving between the main screens. */
export function GlobalShortcuts() {
  const navigate = useNavigate();
  const dispatch = useAppDispatch();
  const { pathname } = useLocation();
  useShortcut(SHORTCUTS['global.new_transaction'].combination, () => dispatch(transactionActions.openWizard(null)), {
    enabled: global_new_transaction_enabled(pathname),
  });
  useShortcut(SHORTCUTS['nav.back'].combination, () => navigate(-1));
  useShortcut(SHORTCUTS['nav.forward'].combination, () => navigate(1));
  useShortcut(SHORTCUTS['nav.home'].combination, () => navigate('/'));
  useShortcut(SHORTCUTS['nav.workshops'].combination, () => navigate('/workshops'));
  useShortcut(SHORTCUTS['nav.accounts'].combination, () => navigate('/accounts'));
  useShortcut(SHORTCUTS['nav.transactions'].combination, () => navigate('/transactions'));
  useShortcut(SHORTCUTS['nav.vault'].combination, () => navigate('/vault'));
  return null;
}
