// Finding a vault computer (one running the service on port 8894) on the local network: first
// its fixed mDNS names, then every address of the likely subnets, in batches.
import { service_origin } from '../../api/address';

export interface VaultServer {
  url: string;
  host: string;
  port: number;
}

export type FetchFn = (input: string, init?: RequestInit) => Promise<Response>;

export interface DiscoverySettings {
  port: number;
  /** mDNS names of the vault computer, tried first. */
  hostNames: readonly string[];
  /** Subnets ("a.b.c") to walk after the local one. */
  subnets: readonly string[];
  /** The local subnet, when the page can tell it; null when not. */
  localPrefix: (() => Promise<string | null>) | null;
  batchSize: number;
  batchTimeoutMs: number;
  hostNameTimeoutMs: number;
  fetchFn?: FetchFn;
}

export const VAULT_PORT = 8894;
export const VAULT_HOST_NAMES: readonly string[] = ['brenvika-kasa.local', 'brenvika.local'];
export const FALLBACK_SUBNETS: readonly string[] = ['192.168.1', '192.168.0', '10.0.0', '10.0.1', '172.16.0'];
export const PREFERRED_HOSTS: readonly number[] = [1, 2, 10, 11, 20, 50, 100, 101, 110, 150, 200, 201, 210, 254];
export const BATCH_SIZE = 25;
export const BATCH_TIMEOUT_MS = 700;
export const HOST_NAME_TIMEOUT_MS = 1_500;
export const LOCAL_PREFIX_TIMEOUT_MS = 2_500;
export const CHECK_TIMEOUT_MS = 5_000;
/** A failed search is started again after this long. */
export const RESCAN_INTERVAL_MS = 20_000;

const fetch_of = (fn?: FetchFn): FetchFn => fn ?? ((input, init) => fetch(input, init));

/** A signal that fires when `parent` does or after `ms`; `done` releases the timer. */
function limited(parent: AbortSignal | undefined, ms: number): { signal: AbortSignal; done: () => void } {
  const controller = new AbortController();
  const abort = () => controller.abort();
  const timer = setTimeout(abort, ms);
  if (parent?.aborted) controller.abort();
  else parent?.addEventListener('abort', abort, { once: true });
  return {
    signal: controller.signal,
    done: () => {
      clearTimeout(timer);
      parent?.removeEventListener('abort', abort);
    },
  };
}

/** A health answer of the service: a success whose body names it or says "ok". */
async function answers_as_vault(response: Response): Promise<boolean> {
  if (!response.ok) return false;
  try {
    const body = (await response.json()) as { service?: unknown; status?: unknown } | null;
    return body?.service === 'vost' || body?.status === 'ok';
  } catch {
    return false;
  }
}

const host_part = (host: string) => (host.includes(':') && !host.startsWith('[') ? `[${host}]` : host);

/** The vault at host:port, or null for anything else (refused, aborted, another answer). */
export async function probe_vault(
  host: string,
  port: number,
  signal?: AbortSignal,
  fetchFn?: FetchFn,
): Promise<VaultServer | null> {
  const origin = `http://${host_part(host)}:${port}`;
  try {
    const response = await fetch_of(fetchFn)(`${origin}/health`, { signal, cache: 'no-store' });
    return (await answers_as_vault(response)) ? { url: `${origin}/api/v1`, host, port } : null;
  } catch {
    return null;
  }
}

/** Whether a service address answers as a vault within `timeoutMs`. */
export async function check_vault_server(
  address: string,
  { timeoutMs = CHECK_TIMEOUT_MS, fetchFn }: { timeoutMs?: number; fetchFn?: FetchFn } = {},
): Promise<boolean> {
  const { signal, done } = limited(undefined, timeoutMs);
  try {
    const response = await fetch_of(fetchFn)(`${service_origin(address)}/health`, { signal, cache: 'no-store' });
    return await answers_as_vault(response);
  } catch {
    return false;
  } finally {
    done();
  }
}

/** The host numbers of a subnet in the order they are tried: the likely ones first. */
export function host_order(): number[] {
  const rest: number[] = [];
  for (let n = 2; n <= 254; n++) if (!PREFERRED_HOSTS.includes(n)) rest.push(n);
  return [...PREFERRED_HOSTS, ...rest];
}

/** The subnets in the order they are walked: the local one first, each once. */
export function subnet_order(localPrefix: string | null, subnets: readonly string[]): string[] {
  return localPrefix ? [localPrefix, ...subnets.filter((s) => s !== localPrefix)] : [...subnets];
}

/**
 * The first three parts of this computer's IPv4 address, read from the candidates of a peer
 * connection without ICE servers; null without one within `timeoutMs`.
 */
export function detect_local_prefix(timeoutMs = LOCAL_PREFIX_TIMEOUT_MS): Promise<string | null> {
  if (typeof RTCPeerConnection === 'undefined') return Promise.resolve(null);
  return new Promise((resolve) => {
    let pc: RTCPeerConnection | null = null;
    let settled = false;
    const finish = (prefix: string | null) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      try {
        pc?.close();
      } catch {
        /* closed already */
      }
      resolve(prefix);
    };
    const timer = setTimeout(() => finish(null), timeoutMs);
    try {
      pc = new RTCPeerConnection({ iceServers: [] });
      pc.onicecandidate = (event) => {
        const match = /\b(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.\d{1,3}\b/.exec(event.candidate?.candidate ?? '');
        if (!match) return;
        const prefix = `${match[1]}.${match[2]}.${match[3]}`;
        if (prefix !== '127.0.0') finish(prefix);
      };
      pc.createDataChannel('probe');
      pc.createOffer()
        .then((offer) => pc?.setLocalDescription(offer))
        .catch(() => finish(null));
    } catch {
      finish(null);
    }
  });
}

function csv(value: unknown): string[] | null {
  if (typeof value !== 'string') return null;
  return value
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/**
 * The settings of this build. A build may fix the subnets (VITE_VAULT_SUBNETS, then only those
 * are walked), the mDNS names (VITE_VAULT_HOSTS) and the port (VITE_VAULT_PORT); tests use this
 * to keep every probe on loopback.
 */
export function build_discovery_settings(env: Record<string, unknown> = import.meta.env): DiscoverySettings {
  const subnets = csv(env.VITE_VAULT_SUBNETS);
  const hostNames = csv(env.VITE_VAULT_HOSTS);
  const port = Number(env.VITE_VAULT_PORT);
  return {
    port: Number.isInteger(port) && port > 0 && port < 65536 ? port : VAULT_PORT,
    hostNames: hostNames ?? VAULT_HOST_NAMES,
    subnets: subnets ?? FALLBACK_SUBNETS,
    localPrefix: subnets ? null : () => detect_local_prefix(),
    batchSize: BATCH_SIZE,
    batchTimeoutMs: BATCH_TIMEOUT_MS,
    hostNameTimeoutMs: HOST_NAME_TIMEOUT_MS,
  };
}

export interface DiscoveryCallbacks {
  onFound?: (server: VaultServer) => void;
  onProgress?: (scanned: number, total: number) => void;
  signal?: AbortSignal;
}

/** Every vault found, reported one by one as found and with the progress after each batch. */
export async function discover_vault_servers(
  { onFound, onProgress, signal }: DiscoveryCallbacks = {},
  settings: DiscoverySettings = build_discovery_settings(),
): Promise<VaultServer[]> {
  const { port, fetchFn } = settings;

  for (const name of settings.hostNames) {
    if (signal?.aborted) return [];
    const { signal: limit, done } = limited(signal, settings.hostNameTimeoutMs);
    const server = await probe_vault(name, port, limit, fetchFn);
    done();
    if (server) {
      onFound?.(server);
      onProgress?.(1, 1);
      return [server];
    }
  }
  if (signal?.aborted) return [];

  const prefix = settings.localPrefix ? await settings.localPrefix() : null;
  const hosts = host_order();
  const addresses = subnet_order(prefix, settings.subnets).flatMap((subnet) => hosts.map((n) => `${subnet}.${n}`));
  const found: VaultServer[] = [];

  for (let start = 0; start < addresses.length; start += settings.batchSize) {
    if (signal?.aborted) break;
    const batch = addresses.slice(start, start + settings.batchSize);
    const { signal: limit, done } = limited(signal, settings.batchTimeoutMs);
    const answers = await Promise.all(batch.map((host) => probe_vault(host, port, limit, fetchFn)));
    done();
    for (const server of answers) {
      if (!server) continue;
      found.push(server);
      onFound?.(server);
    }
    onProgress?.(start + batch.length, addresses.length);
  }
  return found;
}
