#!/usr/bin/env node
// Checks that dist/ holds exactly the files the host packs: the page, the interface script and
// style sheet, the lazily loaded chunks, the sounds, the interface fonts and the PDF fonts.
// Hashed names are compared by stem. Usage: node scripts/check-dist.mjs [dist-dir]
import { readdirSync, statSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(fileURLToPath(new URL('..', import.meta.url)));
const dist = resolve(process.argv[2] ?? join(web, 'dist'));

const FONT_SUBSETS = {
  'geist-{}-wght-normal': { subsets: ['latin', 'latin-ext', 'cyrillic'], exts: ['woff2'] },
  'roboto-{}-400-normal': {
    subsets: ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext', 'greek', 'math', 'symbols', 'vietnamese'],
    exts: ['woff2', 'woff'],
  },
  'noto-sans-{}-400-normal': {
    subsets: ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext', 'greek', 'greek-ext', 'devanagari', 'vietnamese'],
    exts: ['woff2', 'woff'],
  },
  'outfit-{}-400-normal': { subsets: ['latin', 'latin-ext'], exts: ['woff2', 'woff'] },
  'space-grotesk-{}-400-normal': { subsets: ['latin', 'latin-ext', 'vietnamese'], exts: ['woff2', 'woff'] },
};
const SOUNDS = ['save', 'update', 'delete', 'error', 'print', 'share', 'toggleOn', 'toggleOff'];

const expected = ['index.html', 'fonts/DejaVuSans.ttf', 'fonts/DejaVuSans-Bold.ttf'];
const hashed = ['index.js', 'index.css', 'StatementPdfDocument.js', 'sessionTeardown.js', 'window.js', 'react-pdf.browser.js'];
// The statement PDF is made in a worker where one can start; its renderer brings a colour profile.
hashed.push('renderStatementPdf.js', 'statementPdf.worker.js', 'sRGB_IEC61966_2_1.icc');
hashed.push(...SOUNDS.map((s) => `${s}.wav`));
for (const [pattern, { subsets, exts }] of Object.entries(FONT_SUBSETS)) {
  for (const subset of subsets) for (const ext of exts) hashed.push(`${pattern.replace('{}', subset)}.${ext}`);
}
for (const name of hashed) expected.push(`assets/${name}`);

function walk(dir) {
  return readdirSync(dir).flatMap((entry) => {
    const path = join(dir, entry);
    return statSync(path).isDirectory() ? walk(path) : [relative(dist, path)];
  });
}

// "assets/save-BOjI9o-n.wav" -> "assets/save.wav": the hash is the last "-" part of the stem.
const unhash = (path) =>
  path.startsWith('assets/') ? path.replace(/-[A-Za-z0-9_-]{8}(\.[a-z0-9]+)$/, '$1') : path;

const found = walk(dist);
const byStem = new Map(found.map((f) => [unhash(f), f]));
const missing = expected.filter((e) => !byStem.has(e));
const extra = found.filter((f) => !expected.includes(unhash(f)));
const unhashed = found.filter((f) => f.startsWith('assets/') && unhash(f) === f);

if (missing.length || extra.length || unhashed.length || found.length !== expected.length) {
  for (const m of missing) console.error(`missing: ${m}`);
  for (const x of extra) console.error(`unexpected: ${x}`);
  for (const u of unhashed) console.error(`no content hash: ${u}`);
  console.error(`${found.length} files in ${dist}, ${expected.length} expected`);
  process.exit(1);
}
console.log(`${dist}: the ${found.length} expected files`);
