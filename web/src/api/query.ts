// The one builder of request paths with their query. Each operation states once how its lists
// go into the query, as its catalogue entry says: the name repeated once per item, or the items
// joined by ",".

export type Scalar = string | number | boolean;
export type QueryValue = Scalar | readonly Scalar[] | null | undefined;
export type ListEncoding = 'repeat' | 'comma';
type Fields<V> = ReadonlyArray<readonly [string, V]> | Readonly<Record<string, V>>;

/** A path value, URI-encoded so that it stays one segment. */
export const seg = (value: string | number): string => encodeURIComponent(String(value));

/**
 * `path` followed by the query: fields whose value is undefined or null are left out, and so is
 * an empty list; booleans are "true"/"false"; names and values are URI-encoded. Lists need their
 * encoding named.
 */
export function query_url(path: string, fields: Fields<Scalar | null | undefined>): string;
export function query_url(path: string, fields: Fields<QueryValue>, lists: ListEncoding): string;
export function query_url(path: string, fields: Fields<QueryValue>, lists?: ListEncoding): string {
  const entries = Array.isArray(fields) ? (fields as ReadonlyArray<readonly [string, QueryValue]>) : Object.entries(fields);
  const parts: string[] = [];
  const add = (name: string, value: Scalar) => parts.push(`${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`);
  for (const [name, value] of entries) {
    if (value === undefined || value === null) continue;
    if (!Array.isArray(value)) add(name, value as Scalar);
    else if (value.length === 0) continue;
    else if (lists === 'comma') add(name, value.join(','));
    else for (const item of value) add(name, item);
  }
  return parts.length > 0 ? `${path}?${parts.join('&')}` : path;
}
