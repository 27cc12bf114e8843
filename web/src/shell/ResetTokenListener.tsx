import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { vost_host } from '../host/vostHost';

// The token held by the host is taken once per page, however often the follower mounts.
let pendingTokenTaken = false;

/** Opens the new-password screen for a reset link that the desktop window received. */
export function ResetTokenListener() {
  const navigate = useNavigate();
  useEffect(() => {
    const host = vost_host();
    if (!host) return;
    const open = (token: unknown) => {
      if (typeof token === 'string' && token !== '') navigate(`/reset-password?token=${encodeURIComponent(token)}`);
    };
    let stopped = false;
    let unlisten: (() => void) | null = null;
    void (async () => {
      try {
        const off = await host.listen('password-reset-token', (e) => open(e.payload?.token));
        if (stopped) off();
        else unlisten = off;
      } catch (error) {
        console.error('reset link listener not installed', error);
      }
      if (pendingTokenTaken || stopped) return;
      pendingTokenTaken = true;
      try {
        open(await host.invoke('take_pending_reset_token'));
      } catch (error) {
        console.error('take_pending_reset_token failed', error);
      }
    })();
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [navigate]);
  return null;
}
