// Golden files of the receipts: compared byte for byte; UPDATE_GOLDENS=1 writes them anew (then
// review the diff before committing).
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { expect } from 'vitest';

const DIR = new URL('../__fixtures__/', import.meta.url);

const hex = (b: Buffer) => [...b].map((x) => x.toString(16).padStart(2, '0')).join(' ');

export function expect_golden(name: string, actual: string | Buffer): void {
  const file = new URL(name, DIR);
  const bytes = typeof actual === 'string' ? Buffer.from(actual, 'utf8') : actual;
  if (process.env['UPDATE_GOLDENS'] === '1') {
    writeFileSync(file, bytes);
    return;
  }
  if (!existsSync(file)) throw new Error(`golden file ${name} is missing (UPDATE_GOLDENS=1 writes it)`);
  const expected = readFileSync(file);
  if (typeof actual === 'string') expect(actual).toBe(expected.toString('utf8'));
  else expect(hex(bytes)).toBe(hex(expected));
}
