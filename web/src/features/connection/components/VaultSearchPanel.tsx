import { useTranslation } from 'react-i18next';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import type { ConnectionSetup } from '../hooks/useConnectionSetup';
import { AddressField } from './AddressField';
import { SearchProgress } from './SearchProgress';

/** The vaults found so far, each with the button that chooses it. */
function FoundServers({ setup }: { setup: ConnectionSetup }) {
  const { t } = useTranslation();
  const { found } = setup.search;
  return (
    <div className="bv-found" data-slot="found-servers">
      <Badge variant="soft">{t('settings:serversFound', { count: found.length })}</Badge>
      <ul>
        {found.map((server) => (
          <li key={server.url} className="bv-server-card" data-selected={setup.selected?.url === server.url || undefined}>
            <div>
              <strong>{server.host}</strong>
              <span className="bv-muted">{server.url}</span>
            </div>
            <Button type="button" variant="outline" size="sm" onClick={() => setup.chooseServer(server)}>
              {t('accounts:select')}
            </Button>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** For a network role: the search for vaults, what it found, and the typed address. */
export function VaultSearchPanel({ setup }: { setup: ConnectionSetup }) {
  const { t } = useTranslation();
  const { searching, scanned, total, found, foundNothing } = setup.search;
  return (
    <section data-slot="vault-search" className="bv-search-panel" aria-busy={searching}>
      <Button type="button" variant="outline" className="bv-connection-start" onClick={setup.toggleSearch}>
        {searching ? t('common:stop') : t('settings:autoScan')}
      </Button>
      {searching && (
        <SearchProgress scanned={scanned} total={total}>
          {total === 0 ? t('auth:scanningNetwork') : `${scanned} / ${total}`}
        </SearchProgress>
      )}
      {!searching && foundNothing && <p className="bv-muted">{t('auth:serverNotFound')}</p>}
      {found.length > 0 && <FoundServers setup={setup} />}
      {setup.selected && <p data-slot="selected-server">{t('settings:selectedServer', { host: setup.selected.host })}</p>}
      {setup.addressOpen ? (
        <AddressField
          label={t('auth:ipAddress')}
          value={setup.address}
          placeholder="192.168.1.10"
          onChange={(e) => setup.typeAddress(e.target.value)}
        />
      ) : (
        <Button type="button" variant="link" className="bv-connection-start" onClick={setup.openAddress}>
          {t('auth:enterAddressManually')}
        </Button>
      )}
    </section>
  );
}
