import { describe, expect, it } from 'vitest';
import { reset_code_complete, reset_code_input } from './resetCode';

describe('reset code', () => {
  it.each([
    ['12 34-56', '123456'],
    ['1234567', '123456'],
    ['١٢3a', '3'],
    ['', ''],
  ])('the field keeps %j as %j', (typed, kept) => {
    expect(reset_code_input(typed)).toBe(kept);
  });

  it.each([
    ['123456', true],
    [' 123456 ', true],
    ['12345', false],
    ['1234567', false],
    ['12345a', false],
  ])('%j is a whole code: %j', (code, complete) => {
    expect(reset_code_complete(code)).toBe(complete);
  });
});
