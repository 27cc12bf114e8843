// Small pieces shared by the operation families: path values, query texts, tags and the answer
// envelope.
import type { Tag, TagType } from './vostApi';

/** A JSON record of the service; screens narrow it to their own types. */
export type ApiRecord = Record<string, unknown>;
export type Id = string | number;

/** A path value, URI-encoded so that it stays one segment. */
export const seg = (value: Id): string => encodeURIComponent(String(value));

export type QueryValue = string | number | boolean | null | undefined | readonly (string | number)[];

/**
 * `path` followed by the query: entries whose value is undefined or null are left out; a list
 * repeats its name once per item; booleans are "true"/"false"; names and values are URI-encoded.
 */
export function with_query(path: string, entries: ReadonlyArray<readonly [string, QueryValue]>): string {
  const parts: string[] = [];
  for (const [name, value] of entries) {
    if (value === undefined || value === null) continue;
    const values = Array.isArray(value) ? value : [value];
    for (const v of values) parts.push(`${encodeURIComponent(name)}=${encodeURIComponent(String(v))}`);
  }
  return parts.length > 0 ? `${path}?${parts.join('&')}` : path;
}

export const tag = (type: TagType, id: Id): Tag => ({ type, id });

function record(value: unknown): ApiRecord | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as ApiRecord) : undefined;
}

/** The answer's `data`. */
export const data_of = <T = unknown>(answer: unknown): T => record(answer)?.data as T;

/** No result. */
export const nothing = (): void => undefined;

/** `Type:{id}` of every record of a list that has an id. */
export function each_id(type: TagType, list: unknown): Tag[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((item) => {
    const id = record(item)?.id;
    return typeof id === 'string' || typeof id === 'number' ? [tag(type, id)] : [];
  });
}

/** A list's tags: one per record, then `Type:LIST`. */
export const list_tags = (type: TagType, list: unknown): Tag[] => [...each_id(type, list), tag(type, 'LIST')];

/** The argument without the fields that went into the path. */
export function rest_of<T extends object, K extends keyof T>(arg: T, ...keys: K[]): Omit<T, K> {
  const copy = { ...arg };
  for (const key of keys) delete copy[key];
  return copy;
}

/** Only the named fields of the argument, those that are present. */
export function pick<T extends object, K extends keyof T>(arg: T, ...keys: K[]): Pick<T, K> {
  const out = {} as Pick<T, K>;
  for (const key of keys) if (arg[key] !== undefined) out[key] = arg[key];
  return out;
}

export { record as as_record };
