/**
 * The edition this interface was built as ("online" for the shipped build). Set with
 * VITE_EDITION at build time; anything unknown behaves as "default".
 */
export type Edition = 'standalone' | 'lan-client' | 'mobile' | 'online' | 'default';

export function editionOf(value: string | undefined): Edition {
  const v = (value ?? 'online').trim().toLowerCase();
  return v === 'standalone' || v === 'lan-client' || v === 'mobile' || v === 'online' ? v : 'default';
}

export const EDITION: Edition = editionOf(import.meta.env.VITE_EDITION as string | undefined);
export const IS_ONLINE = EDITION === 'online';
