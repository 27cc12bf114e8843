// The vault search screen's state: search, test the first vault found, search again every 20 s
// while there is none, or check a typed address.
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { normalize_api_base } from '../../../api/address';
import type { Edition } from '../../../edition';
import { useAppDispatch } from '../../../store/hooks';
import { setConnectionMode, setServerUrl } from '../../../store/slices/connection';
import { check_vault_server, type DiscoverySettings } from '../discovery';
import type { VaultSearchPhase } from '../rules/setupRules';
import { useVaultSearch } from './useVaultSearch';

export function useVaultFinder(edition: Edition, discovery: DiscoverySettings, rescanMs: number) {
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const search = useVaultSearch(discovery);
  const { start } = search;
  const [phase, setPhase] = useState<VaultSearchPhase>('scanning');
  const [url, setUrl] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [typed, setTyped] = useState('');
  const [manualChecking, setManualChecking] = useState(false);
  const checking = useRef(false);

  const searchAgain = useCallback(() => {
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
    searchAgain();
  }, [searchAgain]);

  // While nothing is found, look again now and then: the vault may come up or change address.
  useEffect(() => {
    if (phase !== 'failed') return;
    const timer = setInterval(() => {
      if (!checking.current) searchAgain();
    }, rescanMs);
    return () => clearInterval(timer);
  }, [phase, rescanMs, searchAgain]);

  const connectTyped = async (event?: FormEvent) => {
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

  const enterManually = () => {
    setError(null);
    setPhase('manual');
  };

  return {
    phase,
    progress: search.view,
    url,
    /** The key of what went wrong, or null. */
    error,
    searchAgain,
    enterManually,
    typed,
    setTyped,
    manualChecking,
    connectTyped,
    accept,
  };
}

export type VaultFinder = ReturnType<typeof useVaultFinder>;
