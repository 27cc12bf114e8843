import { useEffect, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectReadOnlyScope } from '../../../store/slices/auth';
import { privacyLockActions, type PrivacyLockState } from '../../../store/slices/privacyLock';
import { useGetCompanyQuery } from '../../company';
import { usePinFlow } from '../hooks/usePinFlow';
import { PinPanel } from './PinPanel';
import '../locks.css';

/** The areas behind the balance PIN: their flag in the privacy locks and their actions. */
const AREAS = {
  vault: { name: 'glossary:vault', flag: 'vaultUnlocked', unlock: privacyLockActions.unlockVault, lock: privacyLockActions.lockVault },
  reports: { name: 'glossary:reports', flag: 'reportsUnlocked', unlock: privacyLockActions.unlockReports, lock: privacyLockActions.lockReports },
} as const satisfies Record<string, { name: string; flag: keyof PrivacyLockState; unlock: () => unknown; lock: () => unknown }>;

export type GatedArea = keyof typeof AREAS;

/** Shows `children` once the PIN was entered (or made); leaving the screen locks the area again. */
export function PinGatedArea({ area, children }: { area: GatedArea; children: ReactNode }) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { name, flag, unlock, lock } = AREAS[area];
  const unlocked = useAppSelector((s) => s.privacyLock[flag]);
  const readOnly = useAppSelector(selectReadOnlyScope);
  const { data: company } = useGetCompanyQuery();
  const hasPin = company?.balance_pin_set === true;
  const flow = usePinFlow(hasPin ? 'enter' : 'create', () => dispatch(unlock()), !unlocked);

  // A branch without a PIN has nothing to ask for.
  useEffect(() => {
    if (company && !hasPin && readOnly && !unlocked) dispatch(unlock());
  }, [company, hasPin, readOnly, unlocked, unlock, dispatch]);
  useEffect(() => () => void dispatch(lock()), [lock, dispatch]);

  if (unlocked) return <>{children}</>;
  if (!company) return null;
  return (
    <div data-slot="pin-gated-area" className="bv-pin-gate">
      <PinPanel
        flow={flow}
        heading={<h2 className="bv-pin-title">{flow.title}</h2>}
        text={
          <p className="bv-muted">
            {t(name)}
            {' — '}
            {flow.subtitle}
          </p>
        }
      />
    </div>
  );
}
