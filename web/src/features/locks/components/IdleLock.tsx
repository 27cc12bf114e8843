import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { privacyLockActions } from '../../../store/slices/privacyLock';
import { preferencesOf } from '../../../store/slices/preferences';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '../../../ui/dialog';
import { useGetMeQuery } from '../../auth';
import { useGetCompanyQuery } from '../../company';
import { usePinFlow } from '../hooks/usePinFlow';
import { IDLE_CHECK_MS, idle_decision, idle_minutes } from '../rules/idleLock';
import { PinPanel } from './PinPanel';
import '../locks.css';

const VEIL_OVERLAY = 'bv-idle-veil-overlay';
const ACTIVITY = ['mousemove', 'mousedown', 'keydown', 'wheel', 'touchstart', 'pointerdown'] as const;

/** Locks the screen after the user's idle minutes (signed in, with a company PIN). */
export function IdleLockWatcher() {
  const dispatch = useAppDispatch();
  // The query keeps the preferences mirror fresh; the threshold is read from the mirror.
  useGetUserPreferencesQuery();
  const minutes = idle_minutes(useAppSelector((s) => preferencesOf(s.preferences)['idle_lock_minutes']));
  const locked = useAppSelector((s) => s.privacyLock.screenLocked);
  const unlockedAt = useAppSelector((s) => s.privacyLock.screenUnlockedAt);
  const { data: company } = useGetCompanyQuery();
  const hasPin = company?.balance_pin_set === true;
  const lastActivity = useRef(Date.now());

  // The listeners only note the time; nothing runs on every mouse move.
  useEffect(() => {
    const note = () => {
      lastActivity.current = Date.now();
    };
    for (const name of ACTIVITY) window.addEventListener(name, note, { passive: true });
    return () => {
      for (const name of ACTIVITY) window.removeEventListener(name, note);
    };
  }, []);

  useEffect(() => {
    // Until the company is known, whether a PIN exists is not.
    if (!company) return;
    const check = () => {
      const decision = idle_decision({ now: Date.now(), lastActivity: lastActivity.current, unlockedAt, minutes, hasPin, locked });
      if (decision === 'lock') dispatch(privacyLockActions.lockScreen());
      if (decision === 'unlock') dispatch(privacyLockActions.unlockScreen(Date.now()));
    };
    check();
    if (locked) return;
    const timer = window.setInterval(check, IDLE_CHECK_MS);
    const onVisible = () => document.visibilityState === 'visible' && check();
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [company, minutes, hasPin, locked, unlockedAt, dispatch]);

  return null;
}

/** Covers the whole application while the screen is locked; the PIN opens it again. */
export function IdleLockVeil() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const locked = useAppSelector((s) => s.privacyLock.screenLocked);
  const name = useAppSelector((s) => s.auth.name);
  const { data: me } = useGetMeQuery(undefined, { skip: !locked });
  const flow = usePinFlow('enter', () => dispatch(privacyLockActions.unlockScreen(Date.now())), locked);
  if (!locked) return null;
  return (
    <Dialog open modal>
      <DialogContent
        className="bv-idle-veil"
        overlayClassName={VEIL_OVERLAY}
        showCloseButton={false}
        onEscapeKeyDown={(e) => e.preventDefault()}
        onInteractOutside={(e) => e.preventDefault()}
      >
        <div data-slot="idle-lock-veil">
          <PinPanel
            flow={flow}
            heading={<DialogTitle>{t('settings:idleLockTitle')}</DialogTitle>}
            text={
              <>
                <p className="bv-muted">
                  {me?.company_name ?? ''}
                  {' · '}
                  {name ?? me?.name ?? ''}
                </p>
                <DialogDescription>{t('settings:idleLockEnterPin')}</DialogDescription>
              </>
            }
          />
        </div>
      </DialogContent>
    </Dialog>
  );
}
