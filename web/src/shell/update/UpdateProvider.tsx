import { createContext, useContext, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { vost_host } from '../../host/vostHost';
import { useAppDispatch, useAppSelector } from '../../store/hooks';
import { selectSignedIn } from '../../store/slices/auth';
import { updateActions } from '../../store/slices/update';
import { UpdateController, type UpdateSnapshot } from './updateController';

const UpdateContext = createContext<UpdateController | null>(null);

/** Runs the update checks inside the desktop window; in a plain browser there are none. */
export function UpdateProvider({ children }: { children: ReactNode }) {
  const dispatch = useAppDispatch();
  const [controller] = useState(() => {
    const host = vost_host();
    if (!host) return null;
    return new UpdateController({
      host,
      onUpdate: (info) => dispatch(updateActions.updateDetected(info)),
      now: () => Date.now(),
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
      window,
      document,
    });
  });
  useEffect(() => controller?.start(), [controller]);

  const signedIn = useAppSelector(selectSignedIn);
  const wasSignedIn = useRef(signedIn);
  useEffect(() => {
    if (signedIn && !wasSignedIn.current) void controller?.checkIfDue();
    wasSignedIn.current = signedIn;
  }, [signedIn, controller]);

  return <UpdateContext.Provider value={controller}>{children}</UpdateContext.Provider>;
}

const NO_SNAPSHOT = () => null;
const NO_SUBSCRIPTION = () => () => {};

/** The update flow and its state, or null outside the desktop window. */
export function useUpdate(): { controller: UpdateController; snapshot: UpdateSnapshot } | null {
  const controller = useContext(UpdateContext);
  const snapshot = useSyncExternalStore(
    controller?.subscribe ?? NO_SUBSCRIPTION,
    controller?.getSnapshot ?? NO_SNAPSHOT,
  );
  return controller && snapshot ? { controller, snapshot } : null;
}
