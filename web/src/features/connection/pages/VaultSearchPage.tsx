// A workshop computer or a phone without a stored address looks for the vault computer by
// itself, tests the first one it finds, and searches again every 20 s while it has none.
import { useTranslation } from 'react-i18next';
import { EDITION, type Edition } from '../../../edition';
import { Button } from '../../../ui/button';
import { AddressField } from '../components/AddressField';
import { ConnectionError } from '../components/ConnectionError';
import { SearchProgress } from '../components/SearchProgress';
import { RESCAN_INTERVAL_MS, type DiscoverySettings } from '../discovery';
import { useVaultFinder, type VaultFinder } from '../hooks/useVaultFinder';
import { BUILD_DISCOVERY } from '../hooks/useVaultSearch';
import { vault_search_title_key } from '../rules/setupRules';
import '../connection.css';

export interface VaultSearchProps {
  edition?: Edition;
  discovery?: DiscoverySettings;
  rescanMs?: number;
}

function Scanning({ f }: { f: VaultFinder }) {
  const { t } = useTranslation();
  const { scanned, total } = f.progress;
  if (total === 0) return <p className="bv-muted">{t('settings:searchingLocalVault')}</p>;
  return (
    <SearchProgress scanned={scanned} total={total}>
      {t('settings:scanProgress', { scanned, total })}
    </SearchProgress>
  );
}

function Failed({ f }: { f: VaultFinder }) {
  const { t } = useTranslation();
  return (
    <>
      <Button type="button" onClick={f.searchAgain}>
        {t('common:retryAction')}
      </Button>
      <p className="bv-muted">{t('settings:lanRescanHint')}</p>
      <Button type="button" variant="link" className="bv-connection-start" onClick={f.enterManually}>
        {t('auth:enterAddressManually')}
      </Button>
    </>
  );
}

function TypedAddress({ f }: { f: VaultFinder }) {
  const { t } = useTranslation();
  return (
    <form onSubmit={f.connectTyped} noValidate>
      <AddressField
        label={t('settings:vaultIp')}
        value={f.typed}
        placeholder={t('settings:vaultIpPlaceholder')}
        onChange={(e) => f.setTyped(e.target.value)}
      />
      <div className="bv-actions">
        <Button type="submit" disabled={f.manualChecking}>
          {t('common:connect')}
        </Button>
        <Button type="button" variant="outline" onClick={f.searchAgain}>
          {t('settings:scanAgain')}
        </Button>
      </div>
    </form>
  );
}

function Found({ f }: { f: VaultFinder }) {
  const { t } = useTranslation();
  return (
    <div className="bv-actions">
      <Button type="button" onClick={f.accept}>
        {t('common:okAction')}
      </Button>
      <Button type="button" variant="link" onClick={f.searchAgain}>
        {t('settings:findAnotherVault')}
      </Button>
    </div>
  );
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
