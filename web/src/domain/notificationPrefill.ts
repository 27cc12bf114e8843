/** Pre-fills made from a notification's type and payload when it is opened. */

export type Payload = Record<string, unknown>;

export interface PrefillTarget {
  notificationId: string | null;
  targetAccountId: string | null;
  targetWorkshopId: string | null;
}

export interface PrefillMovement {
  movement_type: string;
  weight_grams: number;
  millesimal_fineness: number;
  product_name?: string;
  quantity?: number;
}

export interface WorkshopPrefill extends PrefillTarget {
  weightGrams: number;
  txType?: string;
  triggeredAt: number;
  millesimalFineness?: string;
  productName?: string;
  quantity?: number;
  fromExternal: boolean;
  linkedAccountId?: string;
  externalSourceNote?: string;
  fireLoss: boolean;
  fireGrams?: number;
  firePct?: number;
  isFireLoss: boolean;
  isCarryForward: boolean;
  forNextWeek: boolean;
  suggestedTxType?: string;
  movements: PrefillMovement[];
  weekNumber?: number;
  weekYear?: number;
}

export interface ProductInfo {
  productCount: number;
  productName?: string;
  productId?: string;
}

export interface CrossCompanyPrefill {
  payload: Payload;
  triggeredAt: number;
  notificationId: string | null;
  targetAccountId: string | null;
}

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const nonEmptyText = (v: unknown): v is string => typeof v === 'string' && v !== '';
const positive = (v: unknown): v is number => isNumber(v) && v > 0;

export const PARTNER_TRANSACTION_TYPES = new Set([
  'CROSS_COMPANY_TRANSACTION',
  'CROSS_COMPANY_TRANSACTION_UPDATED',
  'CROSS_COMPANY_TRANSACTION_DELETED',
]);

/** The workshop pre-fill, or null when the notification carries no movement to fill in. */
export function workshopPrefill(
  type: string | null | undefined,
  payload: Payload | null | undefined,
  target: PrefillTarget,
  now: number,
): WorkshopPrefill | null {
  if (!type || type === 'WORKSHOP_MOVEMENT_DELETED' || !payload) return null;
  const rawMovements = Array.isArray(payload.movements) ? (payload.movements as unknown[]) : [];
  if (!isNumber(payload.weight_grams) && rawMovements.length === 0) return null;
  const movements: PrefillMovement[] = [];
  for (const m of rawMovements) {
    if (typeof m !== 'object' || m === null) continue;
    const e = m as Payload;
    if (typeof e.movement_type !== 'string' || !isNumber(e.weight_grams) || !isNumber(e.millesimal_fineness)) continue;
    const movement: PrefillMovement = {
      movement_type: e.movement_type,
      weight_grams: e.weight_grams,
      millesimal_fineness: e.millesimal_fineness,
    };
    if (typeof e.product_name === 'string') movement.product_name = e.product_name;
    if (isNumber(e.quantity)) movement.quantity = e.quantity;
    movements.push(movement);
  }
  const p = payload;
  const prefill: WorkshopPrefill = {
    weightGrams: isNumber(p.weight_grams) ? p.weight_grams : 0,
    triggeredAt: now,
    ...target,
    fromExternal: p.from_external === true,
    fireLoss: p.fire_loss === true,
    isFireLoss: p.is_fire_loss === true,
    isCarryForward: p.is_carry_forward === true,
    forNextWeek: p.for_next_week === true,
    movements,
  };
  if (nonEmptyText(p.tx_type)) prefill.txType = p.tx_type;
  if (positive(p.millesimal_fineness)) prefill.millesimalFineness = String(p.millesimal_fineness);
  if (nonEmptyText(p.product_name)) prefill.productName = p.product_name;
  if (positive(p.quantity)) prefill.quantity = p.quantity;
  if (nonEmptyText(p.linked_account_id)) prefill.linkedAccountId = p.linked_account_id;
  if (nonEmptyText(p.external_source_note)) prefill.externalSourceNote = p.external_source_note;
  if (positive(p.fire_grams)) prefill.fireGrams = p.fire_grams;
  if (positive(p.fire_pct)) prefill.firePct = p.fire_pct;
  if (nonEmptyText(p.suggested_tx_type)) prefill.suggestedTxType = p.suggested_tx_type;
  if (isNumber(p.week_number) && Number.isInteger(p.week_number) && p.week_number >= 1 && p.week_number <= 53) {
    prefill.weekNumber = p.week_number;
  }
  if (isNumber(p.week_year) && Number.isInteger(p.week_year) && p.week_year >= 2000) prefill.weekYear = p.week_year;
  return prefill;
}

export function productInfo(payload: Payload | null | undefined): ProductInfo | null {
  if (!payload || !positive(payload.product_count)) return null;
  const info: ProductInfo = { productCount: payload.product_count };
  if (typeof payload.product_name === 'string') info.productName = payload.product_name;
  if (typeof payload.product_id === 'string' || typeof payload.product_id === 'number') {
    info.productId = String(payload.product_id);
  }
  return info;
}

/** Only the online edition mirrors partner companies' transactions. */
export function crossCompanyPrefill(
  type: string | null | undefined,
  payload: Payload | null | undefined,
  target: PrefillTarget,
  now: number,
  onlineEdition: boolean,
): CrossCompanyPrefill | null {
  if (!onlineEdition || !payload || !type) return null;
  if (!PARTNER_TRANSACTION_TYPES.has(type) || type === 'CROSS_COMPANY_TRANSACTION_DELETED') return null;
  return { payload, triggeredAt: now, notificationId: target.notificationId, targetAccountId: target.targetAccountId };
}
