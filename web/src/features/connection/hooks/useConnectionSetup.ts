// The setup screen's state: the chosen role, the search for vaults, the address and its check.
import { useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { LOCAL_API_BASE } from '../../../api/address';
import type { Edition } from '../../../edition';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { setConnectionMode, setServerUrl, type ConnectionMode } from '../../../store/slices/connection';
import { check_vault_server, type DiscoverySettings, type VaultServer } from '../discovery';
import {
  address_text_of,
  address_to_check,
  can_proceed,
  has_fixed_role,
  initial_address_text,
  initial_setup_mode,
} from '../rules/setupRules';
import { useVaultSearch } from './useVaultSearch';

export function useConnectionSetup(edition: Edition, discovery: DiscoverySettings) {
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

  const chooseMode = (next: ConnectionMode) => {
    setMode(next);
    search.clear();
    setSelected(null);
    setError(null);
    setAddressOpen(false);
  };

  const chooseServer = (server: VaultServer) => {
    setSelected(server);
    setAddress(address_text_of(server));
    setError(null);
  };

  const toggleSearch = () => {
    if (search.view.searching) return search.stop();
    setSelected(null);
    setError(null);
    search.start();
  };

  const typeAddress = (typed: string) => {
    setAddress(typed);
    setSelected(null);
    setError(null);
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

  return {
    fixed,
    mode,
    chooseMode,
    search: search.view,
    toggleSearch,
    selected,
    chooseServer,
    address,
    typeAddress,
    addressOpen,
    openAddress: () => setAddressOpen(true),
    /** The key of what went wrong, or null. */
    error,
    checking,
    canProceed: can_proceed(mode, selected, address, checking),
    proceed,
  };
}

export type ConnectionSetup = ReturnType<typeof useConnectionSetup>;
