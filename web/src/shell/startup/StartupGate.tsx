import { EDITION } from '../../edition';
import { AppRoutes } from '../AppRoutes';
import { ResetTokenListener } from '../ResetTokenListener';
import { RequiredUpdateScreen } from '../update/RequiredUpdateScreen';
import { UpdateDialog } from '../update/UpdateDialog';
import { UpdateProvider } from '../update/UpdateProvider';
import { StartupScreen } from './StartupScreen';
import { use_startup_state } from './useStartupState';

/** Nothing but the start-up screen until the local services are up (standalone edition). */
export function StartupGate() {
  const startup = use_startup_state(EDITION);
  if (!startup.ready || startup.error) return <StartupScreen view={startup} />;
  // The scale event follower (every edition but mobile) and, without a stored service address,
  // the connection screens in place of the route table belong here as well.
  return (
    <UpdateProvider>
      <AppRoutes />
      <UpdateDialog />
      <RequiredUpdateScreen />
      <ResetTokenListener />
    </UpdateProvider>
  );
}
