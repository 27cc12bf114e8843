// Labour memory on a wizard gold line: the account's definitions fill the fineness and the
// labour when the product, the fineness or the piece count change, clear what they filled when it
// no longer fits, and never touch a labour typed by hand.
import { toDecimal } from '../../../domain/decimal';
import type { LaborRate } from '../../../domain/records';
import { rateFor, ratesOfProduct, readFineness, sameProduct } from './catalogue';
import { wholeCount, type LaborMode } from './entryRow';

/** The part of a row the memory reads and writes. */
export interface MemoryLine {
  productName: string;
  millesimal: string;
  quantity: string;
  laborMode: LaborMode;
  laborValue: string;
}

/** Whether the memory applies to a line of this type. */
export function memoryApplies(memoryOn: boolean, rates: readonly LaborRate[], type: string): boolean {
  return memoryOn && rates.length > 0 && type === 'GOLD_GIVEN';
}

/** The product's only definition gave the fineness. */
export function finenessFromMemory(line: MemoryLine, rates: readonly LaborRate[]): boolean {
  const defs = ratesOfProduct(rates, line.productName);
  return defs.length === 1 && readFineness(line.millesimal) !== null && readFineness(line.millesimal) === readFineness(defs[0]!.millesimal);
}

const modeOf = (rate: LaborRate): LaborMode => (rate.laborType === 'cm' ? 'cm' : 'millesimal');

/** The definition of the product and fineness gave the labour. */
export function laborFromMemory(line: MemoryLine, rates: readonly LaborRate[]): boolean {
  const rate = rateFor(rates, line.productName, line.millesimal);
  if (!rate || line.laborValue.trim() === '' || line.laborMode !== modeOf(rate)) return false;
  const typed = toDecimal(line.laborValue.trim());
  return typed !== null && typed.eq(rate.laborRate);
}

/** The mode a line wants: per piece with a piece count, else per mille. */
export function wantedMode(line: Pick<MemoryLine, 'quantity'>): LaborMode {
  return wholeCount(line.quantity) > 0 ? 'cm' : 'millesimal';
}

export function rateFits(rate: LaborRate, line: Pick<MemoryLine, 'quantity'>): boolean {
  return (rate.laborType === 'cm') === wholeCount(line.quantity) > 0;
}

export function clearLabor<L extends MemoryLine>(line: L): L {
  return { ...line, laborValue: '', laborMode: wantedMode(line) };
}

function withRate<L extends MemoryLine>(line: L, rate: LaborRate): L {
  return { ...line, laborValue: String(rate.laborRate), laborMode: modeOf(rate) };
}

const fineText = (millesimal: number) => String(millesimal);

export function onProductChange<L extends MemoryLine>(line: L, product: string, rates: readonly LaborRate[]): L {
  if (sameProduct(line.productName, product)) return { ...line, productName: product };
  const laborWasMemory = laborFromMemory(line, rates);
  const finenessWasMemory = finenessFromMemory(line, rates);
  let next: L = { ...line, productName: product };
  const defs = ratesOfProduct(rates, product);
  if (defs.length === 1) {
    const def = defs[0]!;
    next = { ...next, millesimal: fineText(def.millesimal) };
    if ((line.laborValue.trim() === '' || laborWasMemory) && rateFits(def, next)) return withRate(next, def);
    return laborWasMemory ? clearLabor(next) : next;
  }
  if (finenessWasMemory) next = { ...next, millesimal: '' };
  return laborWasMemory ? clearLabor(next) : next;
}

export function onFinenessChange<L extends MemoryLine>(line: L, millesimal: string, rates: readonly LaborRate[]): L {
  const laborWasMemory = laborFromMemory(line, rates);
  const next: L = { ...line, millesimal };
  const rate = rateFor(rates, line.productName, millesimal);
  if (rate && (line.laborValue.trim() === '' || laborWasMemory)) {
    if (rateFits(rate, next)) return withRate(next, rate);
    return laborWasMemory ? clearLabor(next) : next;
  }
  if (!rate && laborWasMemory) return clearLabor(next);
  return next;
}

export function onQuantityChange<L extends MemoryLine>(line: L, quantity: string, rates: readonly LaborRate[]): L {
  let next: L = { ...line, quantity };
  if (wantedMode(next) === wantedMode(line)) return next;
  next = laborFromMemory(line, rates) ? { ...next, laborValue: '' } : next;
  next = { ...next, laborMode: wantedMode(next) };
  const rate = rateFor(rates, next.productName, next.millesimal);
  if (rate && next.laborValue.trim() === '' && rateFits(rate, next)) return withRate(next, rate);
  return next;
}

/** Leaving GOLD_GIVEN drops what the memory filled. */
export function onTypeChange<L extends MemoryLine>(line: L, from: string, to: string, rates: readonly LaborRate[]): L {
  if (from !== 'GOLD_GIVEN' || to === 'GOLD_GIVEN') return line;
  let next = line;
  if (finenessFromMemory(line, rates)) next = { ...next, millesimal: '' };
  return laborFromMemory(line, rates) ? clearLabor(next) : next;
}

export interface MemoryBadge {
  finenessFromMemory: boolean;
  laborFromMemory: boolean;
  rate: LaborRate | null;
  /** A definition exists and the line's typed labour is another. */
  differs: boolean;
}

export function memoryBadge(line: MemoryLine, rates: readonly LaborRate[]): MemoryBadge {
  const rate = rateFor(rates, line.productName, line.millesimal);
  const labor = laborFromMemory(line, rates);
  return {
    finenessFromMemory: finenessFromMemory(line, rates),
    laborFromMemory: labor,
    rate,
    differs: rate !== null && line.laborValue.trim() !== '' && !labor,
  };
}

export type MemoryEdit = 'product' | 'millesimal' | 'quantity';

/**
 * The memory's part of a grid edit: `before` is the row before the edit (for a product, as it was
 * when its cell took focus), `after` the row with the edit and its derived fields. Only the fields
 * the memory owns are taken from its answer.
 */
export function memoryStep<L extends MemoryLine>(kind: MemoryEdit, before: MemoryLine, after: L, rates: readonly LaborRate[]): L {
  const answer =
    kind === 'product'
      ? onProductChange(before, after.productName, rates)
      : kind === 'millesimal'
        ? onFinenessChange(before, after.millesimal, rates)
        : onQuantityChange(before, after.quantity, rates);
  return { ...after, millesimal: answer.millesimal, laborValue: answer.laborValue, laborMode: answer.laborMode };
}
