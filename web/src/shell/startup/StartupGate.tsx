import { EDITION } from '../../edition';
import { ConnectionSetupPage, VaultSearchPage, needs_connection_screens } from '../../features/connection';
import { useAppSelector } from '../../store/hooks';
import { AppRoutes } from '../AppRoutes';
import { ResetTokenListener } from '../ResetTokenListener';
import { RequiredUpdateScreen } from '../update/RequiredUpdateScreen';
import { UpdateDialog } from '../update/UpdateDialog';
import { UpdateProvider } from '../update/UpdateProvider';
import { StartupScreen } from './StartupScreen';
import { useStartupState } from './useStartupState';

/** Nothing but the start-up screen until the local services are up (standalone edition). */
export function StartupGate() {
  const startup = useStartupState(EDITION);
  const connection = useAppSelector((s) => s.connection);
  if (!startup.ready || startup.error) return <StartupScreen view={startup} />;
  // The scale event follower (every edition but mobile) belongs here as well.
  if (needs_connection_screens(EDITION, connection)) {
    return (
      <UpdateProvider>
        {EDITION === 'lan-client' || EDITION === 'mobile' ? <VaultSearchPage /> : <ConnectionSetupPage />}
        <UpdateDialog />
      </UpdateProvider>
    );
  }
  return (
    <UpdateProvider>
      <AppRoutes />
      <UpdateDialog />
      <RequiredUpdateScreen />
      <ResetTokenListener />
    </UpdateProvider>
  );
}
