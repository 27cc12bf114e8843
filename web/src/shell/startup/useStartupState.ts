import { useEffect, useState } from 'react';
import { EDITION, type Edition } from '../../edition';
import { vost_host } from '../../host/vostHost';
import { follow_startup, initial_startup_view, local_service_healthy, type StartupView } from './startupState';

export function useStartupState(edition: Edition = EDITION): StartupView {
  const [view, setView] = useState(() => initial_startup_view(edition));
  useEffect(
    () =>
      follow_startup(
        {
          edition,
          host: vost_host(),
          healthy: local_service_healthy,
          setTimeout: (fn, ms) => setTimeout(fn, ms),
          clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
        },
        setView,
      ),
    [edition],
  );
  return view;
}
