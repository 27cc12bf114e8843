import { describe, expect, it } from 'vitest';
import { filter_query_url } from '../features/transactions/api';
import { query_url } from './query';

describe('query_url', () => {
  it.each([
    ['nothing to send', [], undefined, '/x'],
    ['absent values left out, false and 0 kept', [['a', undefined], ['b', null], ['c', false], ['d', 0]], undefined, '/x?c=false&d=0'],
    ['names and values encoded', [['q', 'a&b=c'], ['ş', 'x y']], undefined, '/x?q=a%26b%3Dc&%C5%9F=x%20y'],
    ['a list repeated', [['direction', ['IN', 'OUT']], ['n', 1]], 'repeat', '/x?direction=IN&direction=OUT&n=1'],
    ['a list joined', [['types', ['A', 'B']], ['n', 1]], 'comma', '/x?types=A%2CB&n=1'],
    ['an empty list left out either way', [['types', []]], 'comma', '/x'],
  ] as const)('%s', (_name, fields, lists, expected) => {
    expect(lists ? query_url('/x', fields, lists) : query_url('/x', fields as never)).toBe(expected);
  });
});

describe('the transaction filter query', () => {
  it.each([
    [{}, '/transactions'],
    [{ a: 'x y', b: ['A', 'B'], c: 3 }, '/transactions?a=x%20y&b=A%2CB&c=3'],
    [{ a: undefined, b: false, c: '', d: [], e: Number.NaN, f: Number.POSITIVE_INFINITY, g: null }, '/transactions'],
    [{ t: true, z: 0 }, '/transactions?t=true&z=0'],
    [{ q: 'a&b=c' }, '/transactions?q=a%26b%3Dc'],
  ])('%j → %s', (fields, expected) => {
    expect(filter_query_url('/transactions', fields as never)).toBe(expected);
  });
});
