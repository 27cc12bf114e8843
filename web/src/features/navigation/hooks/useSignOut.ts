import { useCallback } from 'react';
import { useNavigate } from 'react-router';
import { useAppDispatch } from '../../../store/hooks';
import { sessionEnded } from '../../../store/slices/auth';
import { useLogoutMutation } from '../../auth';

/**
 * Ends the session at the service first, so the token is refused from then on, then locally;
 * a failed request still signs out here.
 */
export function useSignOut(): () => Promise<void> {
  const [logout] = useLogoutMutation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  return useCallback(async () => {
    await logout().catch(() => undefined);
    dispatch(sessionEnded());
    navigate('/login', { replace: true });
  }, [logout, dispatch, navigate]);
}
