// A workshop computer or a phone without a stored address looks for the vault computer by
// itself, tests the first one it finds, and searches again every 20 s while it has none.
import { useTranslation } from 'react-i18next';
import { EDITION, type Edition } from '../../../edition';
import { ConnectionError } from '../components/ConnectionError';
import { Failed, Found, Scanning, TypedAddress } from '../components/VaultSearchStates';
import { RESCAN_INTERVAL_MS, type DiscoverySettings } from '../discovery';
import { useVaultFinder } from '../hooks/useVaultFinder';
import { BUILD_DISCOVERY } from '../hooks/useVaultSearch';
import { vault_search_title_key } from '../rules/setupRules';
import '../connection.css';

export interface VaultSearchProps {
  edition?: Edition;
  discovery?: DiscoverySettings;
  rescanMs?: number;
}

export function VaultSearchPage({ edition = EDITION, discovery = BUILD_DISCOVERY, rescanMs = RESCAN_INTERVAL_MS }: VaultSearchProps) {
  const { t } = useTranslation();
  const f = useVaultFinder(edition, discovery, rescanMs);
  const { phase } = f;
  return (
    <main data-screen="vault-search" data-slot="vault-search" data-phase={phase} className="bv-connection">
      <div className="bv-connection-card">
        <h1>{t(vault_search_title_key(phase))}</h1>
        {phase === 'scanning' && <Scanning f={f} />}
        {phase === 'connecting' && <p className="bv-muted">{t('settings:vaultFoundTesting')}</p>}
        {phase === 'success' && f.url && <p>{t('settings:vaultReachable', { url: f.url })}</p>}
        {(phase === 'failed' || phase === 'manual') && <ConnectionError error={f.error} />}
        {phase === 'failed' && <Failed f={f} />}
        {phase === 'manual' && <TypedAddress f={f} />}
        {phase === 'success' && <Found f={f} />}
      </div>
    </main>
  );
}
