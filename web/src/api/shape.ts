// Small pieces shared by the operation families: tags and the answer envelope. Paths and their
// queries are built by ./query.
import type { Tag, TagType } from './vostApi';

export type Id = string | number;

export const tag = (type: TagType, id: Id): Tag => ({ type, id });

/** A JSON object of an answer, for reading fields whose presence is not certain. */
function record(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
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
