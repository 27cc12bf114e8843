/**
 * The edition this interface was built as: one constant per build ("online" for the shipped
 * build), set with VITE_EDITION when the interface is built. Anything unknown is "default",
 * which behaves like none of the four.
 */
export type Edition = 'standalone' | 'lan-client' | 'mobile' | 'online' | 'default';

export function editionOf(value: string | undefined): Edition {
  const v = (value ?? 'online').trim().toLowerCase();
  return v === 'standalone' || v === 'lan-client' || v === 'mobile' || v === 'online' ? v : 'default';
}

export const EDITION: Edition = editionOf(import.meta.env.VITE_EDITION as string | undefined);
export const IS_STANDALONE = EDITION === 'standalone';
export const IS_LAN_CLIENT = EDITION === 'lan-client';
export const IS_MOBILE = EDITION === 'mobile';
export const IS_ONLINE = EDITION === 'online';
