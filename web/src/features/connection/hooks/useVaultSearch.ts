// One search for vault computers at a time, stopped when the screen goes away.
import { useCallback, useEffect, useRef, useState } from 'react';
import { build_discovery_settings, discover_vault_servers, type DiscoverySettings, type VaultServer } from '../discovery';

export interface SearchView {
  searching: boolean;
  scanned: number;
  total: number;
  found: VaultServer[];
  /** A search ran to its end (or was stopped) and found nothing. */
  foundNothing: boolean;
}

const IDLE: SearchView = { searching: false, scanned: 0, total: 0, found: [], foundNothing: false };

/** The discovery settings of this build. */
export const BUILD_DISCOVERY: DiscoverySettings = build_discovery_settings();

export interface SearchHandlers {
  onFound?: (server: VaultServer, search: { abort(): void }) => void;
  /** The search ended by itself (not stopped). */
  onEnd?: (found: VaultServer[]) => void;
}

export function useVaultSearch(settings: DiscoverySettings = BUILD_DISCOVERY) {
  const [view, setView] = useState<SearchView>(IDLE);
  const running = useRef<AbortController | null>(null);

  const abort = useCallback(() => {
    running.current?.abort();
    running.current = null;
  }, []);

  /** Stops the running search; what it found stays shown. */
  const stop = useCallback(() => {
    if (!running.current) return;
    abort();
    setView((v) => ({ ...v, searching: false, foundNothing: v.found.length === 0 }));
  }, [abort]);

  /** Stops the running search and forgets its results. */
  const clear = useCallback(() => {
    abort();
    setView(IDLE);
  }, [abort]);

  const start = useCallback(
    (handlers: SearchHandlers = {}) => {
      abort();
      const controller = new AbortController();
      running.current = controller;
      const current = () => running.current === controller;
      const search = { abort: () => controller.abort() };
      setView({ ...IDLE, searching: true });
      void discover_vault_servers(
        {
          signal: controller.signal,
          onFound: (server) => {
            if (!current()) return;
            setView((v) => ({ ...v, found: [...v.found, server] }));
            handlers.onFound?.(server, search);
          },
          onProgress: (scanned, total) => {
            if (current()) setView((v) => ({ ...v, scanned, total }));
          },
        },
        settings,
      ).then((found) => {
        if (!current()) return;
        running.current = null;
        setView((v) => ({ ...v, searching: false, foundNothing: v.found.length === 0 }));
        if (!controller.signal.aborted) handlers.onEnd?.(found);
      });
    },
    [settings, abort],
  );

  useEffect(() => abort, [abort]);

  return { view, start, stop, clear };
}
