import { createContext, useContext, useEffect, useMemo, useRef, type ReactNode } from 'react';
import { bindings_for, focus_kind, type Binding } from '../rules/shortcuts';

interface Registry {
  add: (binding: Binding) => () => void;
}

const RegistryContext = createContext<Registry | null>(null);

/**
 * Holds the bindings of the shown screens; one key listener on the window, added with the first
 * binding. While `paused` (the screen is locked) no binding runs.
 */
export function ShortcutProvider({ children, paused = false }: { children: ReactNode; paused?: boolean }) {
  const bindings = useRef(new Set<Binding>());
  const listening = useRef<((e: KeyboardEvent) => void) | null>(null);
  const pausedNow = useRef(paused);
  useEffect(() => {
    pausedNow.current = paused;
  }, [paused]);

  useEffect(
    () => () => {
      if (listening.current) window.removeEventListener('keydown', listening.current);
      listening.current = null;
    },
    [],
  );

  const registry = useMemo<Registry>(
    () => ({
      add(binding) {
        if (!listening.current) {
          listening.current = (e: KeyboardEvent) => {
            if (e.defaultPrevented || pausedNow.current) return;
            const { run, prevent } = bindings_for(bindings.current, e, focus_kind(e.target));
            if (prevent) e.preventDefault();
            for (const b of run) b.action(e);
          };
          window.addEventListener('keydown', listening.current);
        }
        bindings.current.add(binding);
        return () => void bindings.current.delete(binding);
      },
    }),
    [],
  );
  return <RegistryContext.Provider value={registry}>{children}</RegistryContext.Provider>;
}

export interface ShortcutOptions {
  enabled?: boolean;
  preventDefault?: boolean;
  allowInInputs?: boolean;
  scope?: Binding['scope'];
}

/** Registers `action` on `combination` while the calling screen is shown. */
export function useShortcut(combination: string, action: (e: KeyboardEvent) => void, options: ShortcutOptions = {}): void {
  const registry = useContext(RegistryContext);
  const latest = useRef({ action, enabled: options.enabled ?? true });
  useEffect(() => {
    latest.current = { action, enabled: options.enabled ?? true };
  });
  const { scope = 'global', preventDefault = true, allowInInputs = false } = options;
  useEffect(() => {
    if (!registry) return;
    return registry.add({
      combination,
      scope,
      preventDefault,
      allowInInputs,
      enabled: () => latest.current.enabled,
      action: (e) => latest.current.action(e),
    });
  }, [registry, combination, scope, preventDefault, allowInInputs]);
}
