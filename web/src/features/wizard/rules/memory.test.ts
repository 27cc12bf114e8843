import { describe, expect, it } from 'vitest';
import type { LaborRate } from '../../../domain/records';
import {
  finenessFromMemory,
  laborFromMemory,
  memoryApplies,
  memoryBadge,
  memoryStep,
  onFinenessChange,
  onProductChange,
  onQuantityChange,
  onTypeChange,
  wantedMode,
  type MemoryEdit,
  type MemoryLine,
} from './memory';

const rate = (productName: string, millesimal: number, laborType: 'mm' | 'cm', laborRate: number): LaborRate => ({
  id: `${productName}-${millesimal}-${laborType}`,
  productName,
  millesimal,
  laborType,
  laborRate,
});

// Kolye Ucu has one definition; Yüzük two; Künye one per piece.
const RATES = [rate('Kolye Ucu', 916.5, 'mm', 25), rate('Yüzük', 585, 'mm', 30), rate('Yüzük', 750, 'mm', 40), rate('Künye', 916, 'cm', 12)];

const line = (fields: Partial<MemoryLine> = {}): MemoryLine => ({
  productName: '',
  millesimal: '',
  quantity: '',
  laborMode: 'millesimal',
  laborValue: '',
  ...fields,
});

describe('where a value came from', () => {
  it.each<[string, Partial<MemoryLine>, boolean, boolean]>([
    ['single definition, same fineness and labour', { productName: 'kolye ucu', millesimal: '916,5', laborValue: '25' }, true, true],
    ['labour typed differently', { productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '26' }, true, false],
    ['labour in the other mode', { productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '25', laborMode: 'cm' }, true, false],
    ['two definitions: fineness is not from memory', { productName: 'Yüzük', millesimal: '585', laborValue: '30' }, false, true],
    ['no definition', { productName: 'Bilezik', millesimal: '916', laborValue: '25' }, false, false],
  ])('%s', (_what, fields, fineness, labour) => {
    expect(finenessFromMemory(line(fields), RATES)).toBe(fineness);
    expect(laborFromMemory(line(fields), RATES)).toBe(labour);
  });

  it.each([
    ['3', 'cm'],
    ['0', 'millesimal'],
    ['abc', 'millesimal'],
    ['', 'millesimal'],
  ])('a piece count of "%s" wants %s', (quantity, mode) => {
    expect(wantedMode({ quantity })).toBe(mode);
  });

  it('applies only with the memory on, definitions and GOLD_GIVEN', () => {
    expect(memoryApplies(true, RATES, 'GOLD_GIVEN')).toBe(true);
    expect(memoryApplies(false, RATES, 'GOLD_GIVEN')).toBe(false);
    expect(memoryApplies(true, [], 'GOLD_GIVEN')).toBe(false);
    expect(memoryApplies(true, RATES, 'GOLD_RECEIVED')).toBe(false);
  });
});

describe('transitions', () => {
  it.each<[string, MemoryLine, (l: MemoryLine) => MemoryLine, Partial<MemoryLine>]>([
    [
      'product with one definition fills fineness and an empty labour',
      line({ productName: 'Bilezik' }),
      (l) => onProductChange(l, 'kolye ucu', RATES),
      { productName: 'kolye ucu', millesimal: '916.5', laborValue: '25', laborMode: 'millesimal' },
    ],
    [
      'hand-typed labour is kept; the fineness still follows the definition',
      line({ productName: 'Bilezik', millesimal: '585', laborValue: '18' }),
      (l) => onProductChange(l, 'Kolye Ucu', RATES),
      { millesimal: '916.5', laborValue: '18' },
    ],
    [
      'labour from memory is replaced by the new definition',
      line({ productName: 'Yüzük', millesimal: '585', laborValue: '30' }),
      (l) => onProductChange(l, 'Kolye Ucu', RATES),
      { millesimal: '916.5', laborValue: '25' },
    ],
    [
      'a definition that does not fit the pieces clears memory labour',
      line({ productName: 'Yüzük', millesimal: '585', laborValue: '30', quantity: '2' }),
      (l) => onProductChange(l, 'Kolye Ucu', RATES),
      { millesimal: '916.5', laborValue: '', laborMode: 'cm' },
    ],
    [
      'a product without definitions clears what memory filled',
      line({ productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '25' }),
      (l) => onProductChange(l, 'Bilezik', RATES),
      { productName: 'Bilezik', millesimal: '', laborValue: '' },
    ],
    [
      'a product with several definitions keeps a typed fineness',
      line({ productName: 'Bilezik', millesimal: '916', laborValue: '20' }),
      (l) => onProductChange(l, 'Yüzük', RATES),
      { productName: 'Yüzük', millesimal: '916', laborValue: '20' },
    ],
    [
      'the same product in other letters changes nothing else',
      line({ productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '99' }),
      (l) => onProductChange(l, 'KOLYE UCU', RATES),
      { productName: 'KOLYE UCU', millesimal: '916.5', laborValue: '99' },
    ],
    [
      'fineness with a rate fills an empty labour',
      line({ productName: 'Yüzük', millesimal: '585' }),
      (l) => onFinenessChange(l, '750', RATES),
      { millesimal: '750', laborValue: '40' },
    ],
    [
      'fineness with a rate replaces memory labour',
      line({ productName: 'Yüzük', millesimal: '585', laborValue: '30' }),
      (l) => onFinenessChange(l, '750', RATES),
      { laborValue: '40' },
    ],
    [
      'fineness with a rate keeps hand-typed labour',
      line({ productName: 'Yüzük', millesimal: '585', laborValue: '31' }),
      (l) => onFinenessChange(l, '750', RATES),
      { laborValue: '31' },
    ],
    [
      'fineness without a rate clears memory labour',
      line({ productName: 'Yüzük', millesimal: '585', laborValue: '30' }),
      (l) => onFinenessChange(l, '916', RATES),
      { millesimal: '916', laborValue: '' },
    ],
    [
      'pieces switch the mode and bring the per-piece rate',
      line({ productName: 'Künye', millesimal: '916' }),
      (l) => onQuantityChange(l, '4', RATES),
      { quantity: '4', laborMode: 'cm', laborValue: '12' },
    ],
    [
      'dropping the pieces empties memory labour and does not fill a per-mille one',
      line({ productName: 'Künye', millesimal: '916', quantity: '4', laborMode: 'cm', laborValue: '12' }),
      (l) => onQuantityChange(l, '0', RATES),
      { laborMode: 'millesimal', laborValue: '' },
    ],
    [
      'a piece count that keeps the mode changes nothing else',
      line({ productName: 'Künye', millesimal: '916', quantity: '4', laborMode: 'cm', laborValue: '15' }),
      (l) => onQuantityChange(l, '6', RATES),
      { quantity: '6', laborMode: 'cm', laborValue: '15' },
    ],
    [
      'leaving GOLD_GIVEN clears what memory filled',
      line({ productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '25' }),
      (l) => onTypeChange(l, 'GOLD_GIVEN', 'GOLD_RECEIVED', RATES),
      { millesimal: '', laborValue: '' },
    ],
    [
      'leaving GOLD_GIVEN keeps typed values',
      line({ productName: 'Yüzük', millesimal: '585', laborValue: '31' }),
      (l) => onTypeChange(l, 'GOLD_GIVEN', 'GOLD_RECEIVED', RATES),
      { millesimal: '585', laborValue: '31' },
    ],
  ])('%s', (_what, before, change, after) => {
    expect(change(before)).toMatchObject(after);
  });

  it('the badge tells a typed labour that differs from the definition', () => {
    expect(memoryBadge(line({ productName: 'Yüzük', millesimal: '585', laborValue: '31' }), RATES)).toMatchObject({
      finenessFromMemory: false,
      laborFromMemory: false,
      rate: { laborRate: 30 },
      differs: true,
    });
    expect(memoryBadge(line({ productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '25' }), RATES)).toMatchObject({
      finenessFromMemory: true,
      laborFromMemory: true,
      differs: false,
    });
  });
});

describe('the memory’s part of a grid edit', () => {
  const row = (fields: Partial<MemoryLine> & { weightGrams?: string }) => ({ ...line(fields), weightGrams: fields.weightGrams ?? '10' });
  it.each<[string, MemoryEdit, Partial<MemoryLine>, Partial<MemoryLine>, Partial<MemoryLine>]>([
    ['a committed product with one definition fills fineness and labour', 'product', {}, { productName: 'Kolye Ucu' }, { millesimal: '916.5', laborValue: '25', laborMode: 'millesimal' }],
    ['the product before focus was the same: a hand-typed labour stays', 'product', { productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '30' }, { productName: 'Kolye Ucu', millesimal: '916.5', laborValue: '30' }, { millesimal: '916.5', laborValue: '30' }],
    ['a fineness with a definition fills the labour', 'millesimal', { productName: 'Yüzük' }, { productName: 'Yüzük', millesimal: '750' }, { millesimal: '750', laborValue: '40' }],
    ['pieces switch a per-piece definition in', 'quantity', { productName: 'Künye', millesimal: '916' }, { productName: 'Künye', millesimal: '916', quantity: '3', laborMode: 'cm' }, { laborValue: '12', laborMode: 'cm' }],
  ])('%s', (_name, kind, before, after, expected) => {
    const out = memoryStep(kind, row(before), row(after), RATES);
    expect(out).toMatchObject(expected);
    // Fields the memory does not own come from the edit.
    expect(out.weightGrams).toBe('10');
    expect(out.productName).toBe(after.productName ?? '');
  });
});
