// A workshop computer or a phone without a stored address looks for the vault computer by
// itself, tests the first one it finds, and searches again every 20 s while it has none.
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch } from '../../store/hooks';
import { useNavigate } from 'react-router';
import { normalize_api_base } from '../../api/address';
import { EDITION, type Edition } from '../../edition';
import { setConnectionMode, setServerUrl } from '../../store/slices/connection';
import { check_vault_server, RESCAN_INTERVAL_MS, type DiscoverySettings } from './discovery';
import { percent } from './setupRules';
import { BUILD_DISCOVERY, useVaultSearch } from './useVaultSearch';
import './connection.css';

type Phase = 'scanning' | 'connecting' | 'success' | 'failed' | 'manual';

export interface VaultSearchProps {
  edition?: Edition;
  discovery?: DiscoverySettings;
  rescanMs?: number;
}

export function VaultSearchScreen({ edition = EDITION, discovery = BUILD_DISCOVERY, rescanMs = RESCAN_INTERVAL_MS }: VaultSearchProps) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const search = useVaultSearch(discovery);
  const { start } = search;
  const [phase, setPhase] = useState<Phase>('scanning');
  const [url, setUrl] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [typed, setTyped] = useState('');
  const [manualChecking, setManualChecking] = useState(false);
  const checking = useRef(false);

  const start_search = useCallback(() => {
    setPhase('scanning');
    setUrl(null);
    setError(null);
    let tried = false;
    start({
      onFound: (server, running) => {
        if (tried) return;
        tried = true;
        running.abort();
        setPhase('connecting');
        checking.current = true;
        void check_vault_server(server.url).then((ok) => {
          checking.current = false;
          if (ok) {
            setUrl(server.url);
            setPhase('success');
          } else {
            setError('settings:vaultFoundNoConnect');
            setPhase('failed');
          }
        });
      },
      onEnd: () => {
        if (tried) return;
        setError('settings:vaultNotOnNetwork');
        setPhase('failed');
      },
    });
  }, [start]);

  useEffect(() => {
    start_search();
  }, [start_search]);

  // While nothing is found, look again now and then: the vault may come up or change address.
  useEffect(() => {
    if (phase !== 'failed') return;
    const timer = setInterval(() => {
      if (!checking.current) start_search();
    }, rescanMs);
    return () => clearInterval(timer);
  }, [phase, rescanMs, start_search]);

  const connect_typed = async (event?: FormEvent) => {
    event?.preventDefault();
    if (typed.trim() === '') return;
    const address = normalize_api_base(typed);
    if (!address) return setError('settings:enterValidIp');
    setError(null);
    setManualChecking(true);
    checking.current = true;
    const ok = await check_vault_server(address);
    checking.current = false;
    setManualChecking(false);
    if (!ok) return setError('settings:addressUnreachable');
    setUrl(address);
    setPhase('success');
  };

  const accept = () => {
    if (!url) return;
    dispatch(setConnectionMode(edition === 'mobile' ? 'mobile' : 'lan_client'));
    dispatch(setServerUrl(url));
    navigate('/');
  };

  const { scanned, total } = search.view;
  const title =
    phase === 'connecting'
      ? t('common:connecting')
      : phase === 'success'
        ? t('settings:connectionOkTitle')
        : phase === 'failed'
          ? t('settings:vaultNotFound')
          : t('settings:searchingVault');

  return (
    <main data-screen="vault-search" data-slot="vault-search" data-phase={phase} className="bv-connection">
      <div className="bv-connection-card">
        <h1>{title}</h1>

        {phase === 'scanning' &&
          (total === 0 ? (
            <p className="bv-muted">{t('settings:searchingLocalVault')}</p>
          ) : (
            <div className="bv-progress" data-slot="search-progress">
              <span>{t('settings:scanProgress', { scanned, total })}</span>
              <div className="bv-progress-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent(scanned, total)}>
                <div className="bv-progress-bar" style={{ width: `${percent(scanned, total)}%` }} />
              </div>
            </div>
          ))}
        {phase === 'connecting' && <p className="bv-muted">{t('settings:vaultFoundTesting')}</p>}
        {phase === 'success' && url && <p>{t('settings:vaultReachable', { url })}</p>}
        {(phase === 'failed' || phase === 'manual') && error && (
          <p role="alert" className="bv-error">
            {t(error)}
          </p>
        )}

        {phase === 'failed' && (
          <>
            <button type="button" className="bv-button bv-button-primary" onClick={start_search}>
              {t('common:retryAction')}
            </button>
            <p className="bv-muted">{t('settings:lanRescanHint')}</p>
            <button
              type="button"
              className="bv-link"
              onClick={() => {
                setError(null);
                setPhase('manual');
              }}
            >
              {t('auth:enterAddressManually')}
            </button>
          </>
        )}

        {phase === 'manual' && (
          <form onSubmit={connect_typed} noValidate>
            <label className="bv-field">
              <span>{t('settings:vaultIp')}</span>
              <input
                name="address"
                value={typed}
                placeholder="192.168.1.10 veya 192.168.1.10:8894"
                autoFocus
                inputMode="url"
                autoComplete="off"
                onChange={(e) => setTyped(e.target.value)}
              />
            </label>
            <div className="bv-actions">
              <button type="submit" className="bv-button bv-button-primary" disabled={manualChecking}>
                {t('common:connect')}
              </button>
              <button type="button" className="bv-button" onClick={start_search}>
                Tekrar Tara
              </button>
            </div>
          </form>
        )}

        {phase === 'success' && (
          <div className="bv-actions">
            <button type="button" className="bv-button bv-button-primary" onClick={accept}>
              Tamam
            </button>
            <button type="button" className="bv-link" onClick={start_search}>
              {t('settings:findAnotherVault')}
            </button>
          </div>
        )}
      </div>
    </main>
  );
}
