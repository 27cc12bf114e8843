// Which transaction types the picker, the grid's type box and the copy dialog offer.
import type { Lookups } from '../../../domain/records';
import { isRetiredType, pickerTypes } from '../../../domain/txTypes';

function activeTypes(lookups: Lookups): string[] {
  return lookups.transaction_types.filter((t) => t.is_active).map((t) => t.code);
}

function hasEntries(lookups: Lookups, accountType: string | null | undefined): boolean {
  return !!accountType && lookups.account_type_tx_map.some((e) => e.account_type_code === accountType);
}

/** The picker: the account type's types when it has any, else every type entered by hand. */
export function pickerOptions(lookups: Lookups, accountType: string | null | undefined): string[] {
  const active = activeTypes(lookups);
  return hasEntries(lookups, accountType) ? pickerTypes(active, accountType, lookups.account_type_tx_map) : pickerTypes(active, null);
}

/** The first group that lists the type; a type in no group is a group of its own. */
export function typeGroup(lookups: Lookups, type: string): string[] {
  return lookups.type_groups?.find((g) => g.codes.includes(type))?.codes ?? [type];
}

function narrowedToGroup(types: string[], group: readonly string[]): string[] {
  const inGroup = types.filter((t) => group.includes(t));
  return inGroup.length > 0 ? inGroup : types;
}

/** The grid's type box: the account type's types, narrowed to the opening type's group when any belong to it; none for the vault. */
export function gridTypeOptions(lookups: Lookups, accountType: string | null | undefined, openedType: string): string[] {
  if (!accountType) return [];
  const types = pickerTypes(activeTypes(lookups), accountType, lookups.account_type_tx_map);
  return narrowedToGroup(types, typeGroup(lookups, openedType));
}

/** The types a copy target's account type may take, narrowed to the source type's group. */
export function copyTypeOptions(lookups: Lookups, accountType: string, sourceType: string): string[] {
  return gridTypeOptions(lookups, accountType, sourceType);
}

/** Whether an account of this type may take at least one type of the source type's group. */
export function mayTakeCopy(lookups: Lookups, accountType: string, sourceType: string): boolean {
  const allowed = new Set(pickerTypes(activeTypes(lookups), accountType, lookups.account_type_tx_map));
  return typeGroup(lookups, sourceType).some((t) => allowed.has(t));
}

/**
 * The type a copy preselects: the mirror of the source type (the first other member of its
 * group) when the target may use it, else the first allowed type of the group.
 */
export function copyPreselection(lookups: Lookups, accountType: string, sourceType: string): string | null {
  const allowed = new Set(pickerTypes(activeTypes(lookups), accountType, lookups.account_type_tx_map));
  const group = typeGroup(lookups, sourceType);
  const mirror = group.length >= 2 ? group.find((t) => t !== sourceType) : undefined;
  if (mirror && allowed.has(mirror)) return mirror;
  return group.find((t) => allowed.has(t) && !isRetiredType(t)) ?? null;
}
