// The parts of the vault search screen, one per state.
import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';
import type { VaultFinder } from '../hooks/useVaultFinder';
import { AddressField } from './AddressField';
import { SearchProgress } from './SearchProgress';

/** Scanning: how far the search has come. */
export function Scanning({ f }: { f: VaultFinder }) {
  const { t } = useTranslation();
  const { scanned, total } = f.progress;
  if (total === 0) return <p className="bv-muted">{t('settings:searchingLocalVault')}</p>;
  return (
    <SearchProgress scanned={scanned} total={total}>
      {t('settings:scanProgress', { scanned, total })}
    </SearchProgress>
  );
}

/** Nothing found: search again (also every 20 s by itself), or type the address. */
export function Failed({ f }: { f: VaultFinder }) {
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

/** The typed address and its check. */
export function TypedAddress({ f }: { f: VaultFinder }) {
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

/** A vault answered: take it, or look for another. */
export function Found({ f }: { f: VaultFinder }) {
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
