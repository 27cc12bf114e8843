import type { ReactNode } from 'react';
import { foldForSearch } from '../domain/text';

export interface SearchableOption<V extends string = string> {
  value: V;
  label: string;
  icon?: ReactNode;
  /** The name of the group the option is listed under. */
  group?: string;
  /** More words the search finds the option by. */
  keywords?: string;
}

/** The options whose label or keywords contain the search text, compared by search key. */
export function filter_options<O extends SearchableOption>(options: readonly O[], search: string): O[] {
  const needle = foldForSearch(search.trim());
  if (needle === '') return [...options];
  return options.filter((o) => foldForSearch(o.keywords ? `${o.label} ${o.keywords}` : o.label).includes(needle));
}

export interface OptionGroup<O> {
  group: string | undefined;
  options: O[];
}

/** Options under their group names, groups in the order they first appear. */
export function group_options<O extends SearchableOption>(options: readonly O[]): OptionGroup<O>[] {
  const groups: OptionGroup<O>[] = [];
  const byName = new Map<string | undefined, OptionGroup<O>>();
  for (const o of options) {
    let g = byName.get(o.group);
    if (!g) {
      g = { group: o.group, options: [] };
      byName.set(o.group, g);
      groups.push(g);
    }
    g.options.push(o);
  }
  return groups;
}

/** Choosing the chosen option again clears the choice. */
export function next_choice<V extends string>(current: V | null | undefined, picked: V): V | null {
  return current === picked ? null : picked;
}
