// Which service this device uses: this computer (the vault), a vault computer on the network, or
// the phone's own search for one.
import { useTranslation } from 'react-i18next';
import { EDITION, type Edition } from '../../../edition';
import { Button } from '../../../ui/button';
import { ConnectionError } from '../components/ConnectionError';
import { RoleCards } from '../components/RoleCards';
import { VaultSearchPanel } from '../components/VaultSearchPanel';
import type { DiscoverySettings } from '../discovery';
import { BUILD_DISCOVERY } from '../hooks/useVaultSearch';
import { useConnectionSetup } from '../hooks/useConnectionSetup';
import { setup_subtitle_key } from '../rules/setupRules';
import '../connection.css';

export interface ConnectionSetupProps {
  edition?: Edition;
  discovery?: DiscoverySettings;
}

export function ConnectionSetupPage({ edition = EDITION, discovery = BUILD_DISCOVERY }: ConnectionSetupProps) {
  const { t } = useTranslation();
  const setup = useConnectionSetup(edition, discovery);
  return (
    <main data-screen="connection-setup" data-slot="connection-setup" className="bv-connection">
      <form className="bv-connection-card" onSubmit={setup.proceed} noValidate>
        <header>
          <h1>{t('settings:connectionSetup')}</h1>
          <p className="bv-muted">{t(setup_subtitle_key(edition, setup.fixed))}</p>
        </header>
        {!setup.fixed && <RoleCards mode={setup.mode} onChoose={setup.chooseMode} />}
        {setup.mode !== 'standalone' && <VaultSearchPanel setup={setup} />}
        <ConnectionError error={setup.error} />
        <Button type="submit" disabled={!setup.canProceed}>
          {setup.checking ? t('settings:testing') : t('common:continueAction')}
        </Button>
      </form>
    </main>
  );
}
