// The decisions of the connection screens, apart from their drawing.
import { API_PATH, normalize_api_base } from '../../../api/address';
import type { Edition } from '../../../edition';
import type { ConnectionMode, ConnectionState } from '../../../store/slices/connection';
import type { VaultServer } from '../discovery';

/** Only the connection screens exist: a device that needs a vault's address has none stored. */
export function needs_connection_screens(edition: Edition, connection: ConnectionState): boolean {
  if (edition === 'standalone') return false;
  const looksForVault = edition === 'lan-client' || edition === 'mobile' || connection.mode !== 'standalone';
  return looksForVault && connection.serverUrl === '';
}

/** The role cards offered when the device's role is not fixed: title and text keys. */
export const ROLE_CARDS: ReadonlyArray<{ mode: ConnectionMode; title: string; text: string }> = [
  { mode: 'standalone', title: 'glossary:vault', text: 'settings:serverRunsHere' },
  { mode: 'lan_client', title: 'glossary:workshop', text: 'settings:connectsOverNetwork' },
  { mode: 'mobile', title: 'settings:roleMobile', text: 'settings:wifiAutoFind' },
];

/** The device's role is given by the edition or by the user's role: no role cards. */
export function has_fixed_role(edition: Edition, role: string | null | undefined): boolean {
  return edition === 'lan-client' || edition === 'mobile' || edition === 'standalone' || role === 'CRAFTSMAN';
}

export function setup_subtitle_key(edition: Edition, fixed: boolean): string {
  if (edition === 'standalone') return 'settings:deviceIsVault';
  if (edition === 'mobile') return 'settings:mobileFindsVault';
  return fixed ? 'settings:connectToVaultPc' : 'settings:chooseDeviceRole';
}

export function initial_setup_mode(edition: Edition, role: string | null | undefined, stored: ConnectionMode): ConnectionMode {
  if (edition === 'mobile') return 'mobile';
  if (edition === 'lan-client' || role === 'CRAFTSMAN') return 'lan_client';
  if (edition === 'standalone') return 'standalone';
  return stored;
}

/** The stored address as the user typed it: without the API path; empty for this computer. */
export function initial_address_text(connection: ConnectionState): string {
  if (connection.mode === 'standalone') return '';
  const url = connection.serverUrl;
  return url.endsWith(API_PATH) ? url.slice(0, -API_PATH.length) : url;
}

/** What "host:port" a chosen server writes into the address field. */
export const address_text_of = (server: VaultServer) => `${server.host}:${server.port}`;

/** The address to check before a network mode is stored, or the key of what is missing. */
export function address_to_check(selected: VaultServer | null, typed: string): { address: string } | { error: string } {
  if (selected) return { address: selected.url };
  if (typed.trim() === '') return { error: 'settings:scanOrEnterFirst' };
  const address = normalize_api_base(typed);
  return address ? { address } : { error: 'settings:enterValidIp' };
}

export const percent = (scanned: number, total: number) => (total > 0 ? Math.round((scanned / total) * 100) : 0);

/** "Devam Et" on the setup screen: this computer needs nothing more, a network mode an address. */
export const can_proceed = (mode: ConnectionMode, selected: VaultServer | null, typed: string, checking: boolean) =>
  !checking && (mode === 'standalone' || selected !== null || typed.trim() !== '');

export type VaultSearchPhase = 'scanning' | 'connecting' | 'success' | 'failed' | 'manual';

const PHASE_TITLES: Readonly<Record<VaultSearchPhase, string>> = {
  scanning: 'settings:searchingVault',
  manual: 'settings:searchingVault',
  connecting: 'common:connecting',
  success: 'settings:connectionOkTitle',
  failed: 'settings:vaultNotFound',
};

export const vault_search_title_key = (phase: VaultSearchPhase) => PHASE_TITLES[phase];
