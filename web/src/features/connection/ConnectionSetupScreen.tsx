// Which service this device uses: this computer (the vault), a vault computer on the network, or
// the phone's own search for one.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '../../store/hooks';
import { useNavigate } from 'react-router';
import { LOCAL_API_BASE } from '../../api/address';
import { EDITION, type Edition } from '../../edition';
import { setConnectionMode, setServerUrl, type ConnectionMode } from '../../store/slices/connection';
import { check_vault_server, type DiscoverySettings, type VaultServer } from './discovery';
import {
  address_text_of,
  address_to_check,
  has_fixed_role,
  initial_address_text,
  initial_setup_mode,
  percent,
  setup_subtitle_key,
} from './setupRules';
import { BUILD_DISCOVERY, useVaultSearch } from './useVaultSearch';
import './connection.css';


const ROLE_CARDS: ReadonlyArray<{ mode: ConnectionMode; title: string; text: string }> = [
  { mode: 'standalone', title: 'glossary:vault', text: 'settings:serverRunsHere' },
  { mode: 'lan_client', title: 'glossary:workshop', text: 'settings:connectsOverNetwork' },
  { mode: 'mobile', title: 'Mobil', text: 'settings:wifiAutoFind' },
];

export interface ConnectionSetupProps {
  edition?: Edition;
  discovery?: DiscoverySettings;
}

export function ConnectionSetupScreen({ edition = EDITION, discovery = BUILD_DISCOVERY }: ConnectionSetupProps) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const connection = useAppSelector((s) => s.connection);
  const role = useAppSelector((s) => s.auth.role);
  const fixed = has_fixed_role(edition, role);

  const [mode, setMode] = useState<ConnectionMode>(() => initial_setup_mode(edition, role, connection.mode));
  const [address, setAddress] = useState(() => initial_address_text(connection));
  const [addressOpen, setAddressOpen] = useState(false);
  const [selected, setSelected] = useState<VaultServer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const search = useVaultSearch(discovery);
  const { searching, scanned, total, found, foundNothing } = search.view;

  const choose_mode = (next: ConnectionMode) => {
    setMode(next);
    search.clear();
    setSelected(null);
    setError(null);
    setAddressOpen(false);
  };

  const choose_server = (server: VaultServer) => {
    setSelected(server);
    setAddress(address_text_of(server));
    setError(null);
  };

  const toggle_search = () => {
    if (searching) return search.stop();
    setSelected(null);
    setError(null);
    search.start();
  };

  const proceed = async (event?: FormEvent) => {
    event?.preventDefault();
    if (mode === 'standalone') {
      dispatch(setConnectionMode('standalone'));
      dispatch(setServerUrl(LOCAL_API_BASE));
      return navigate('/');
    }
    const target = address_to_check(selected, address);
    if ('error' in target) return setError(target.error);
    setError(null);
    setChecking(true);
    const reachable = await check_vault_server(target.address);
    setChecking(false);
    if (!reachable) return setError('errors:serverUnreachable');
    search.stop();
    dispatch(setConnectionMode(mode));
    dispatch(setServerUrl(target.address));
    navigate('/');
  };

  const canProceed = !checking && (mode === 'standalone' || selected !== null || address.trim() !== '');

  return (
    <main data-screen="connection-setup" data-slot="connection-setup" className="bv-connection">
      <form className="bv-connection-card" onSubmit={proceed} noValidate>
        <header>
          <h1>{t('settings:connectionSetup')}</h1>
          <p className="bv-muted">{t(setup_subtitle_key(edition, fixed))}</p>
        </header>

        {!fixed && (
          <div role="radiogroup" className="bv-role-cards">
            {ROLE_CARDS.map((card) => (
              <button
                key={card.mode}
                type="button"
                role="radio"
                aria-checked={mode === card.mode}
                data-mode={card.mode}
                className="bv-role-card"
                onClick={() => choose_mode(card.mode)}
              >
                <strong>{card.title.includes(':') ? t(card.title) : card.title}</strong>
                <span className="bv-muted">{t(card.text)}</span>
              </button>
            ))}
          </div>
        )}

        {mode !== 'standalone' && (
          <section data-slot="vault-search" className="bv-search-panel" aria-busy={searching}>
            <button type="button" className="bv-button" onClick={toggle_search}>
              {searching ? t('common:stop') : t('settings:autoScan')}
            </button>
            {searching && (
              <div className="bv-progress" data-slot="search-progress">
                <span>{total === 0 ? t('auth:scanningNetwork') : `${scanned} / ${total}`}</span>
                <div className="bv-progress-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent(scanned, total)}>
                  <div className="bv-progress-bar" style={{ width: `${percent(scanned, total)}%` }} />
                </div>
              </div>
            )}
            {!searching && foundNothing && <p className="bv-muted">{t('auth:serverNotFound')}</p>}
            {found.length > 0 && (
              <div className="bv-found" data-slot="found-servers">
                <span className="bv-badge">{found.length} bulundu</span>
                <ul>
                  {found.map((server) => (
                    <li key={server.url} className="bv-server-card" data-selected={selected?.url === server.url || undefined}>
                      <div>
                        <strong>{server.host}</strong>
                        <span className="bv-muted">{server.url}</span>
                      </div>
                      <button type="button" className="bv-button bv-button-small" onClick={() => choose_server(server)}>
                        {t('accounts:select')}
                      </button>
                    </li>
                  ))}
                </ul>
              </div>
            )}
            {selected && <p data-slot="selected-server">Seçildi: {selected.host}</p>}

            {addressOpen ? (
              <label className="bv-field">
                <span>{t('auth:ipAddress')}</span>
                <input
                  name="address"
                  value={address}
                  placeholder="192.168.1.10"
                  autoFocus
                  inputMode="url"
                  autoComplete="off"
                  onChange={(e) => {
                    setAddress(e.target.value);
                    setSelected(null);
                    setError(null);
                  }}
                />
              </label>
            ) : (
              <button type="button" className="bv-link" onClick={() => setAddressOpen(true)}>
                {t('auth:enterAddressManually')}
              </button>
            )}
          </section>
        )}

        {error && (
          <p role="alert" className="bv-error">
            {t(error)}
          </p>
        )}

        <button type="submit" className="bv-button bv-button-primary" disabled={!canProceed}>
          {checking ? t('settings:testing') : 'Devam Et'}
        </button>
      </form>
    </main>
  );
}
