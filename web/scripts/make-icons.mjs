#!/usr/bin/env node
// Renders the application icons in icons/ from the brand mark (src/brand/brandMark.ts):
// 32x32.png, 128x128.png, 128x128@2x.png, icon.icns and icon.ico.
// Needs rsvg-convert (Debian package librsvg2-bin). Run from web/: node scripts/make-icons.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const { module: mark } = await runnerImport(join(web, 'src/brand/brandMark.ts'));

const work = mkdtempSync(join(tmpdir(), 'vost-icons-'));
const svgPath = join(work, 'mark.svg');
writeFileSync(svgPath, mark.brand_mark_svg({ size: 1024, idPrefix: 'icon' }));

const cache = new Map();
function png(size) {
  if (!cache.has(size)) {
    const out = join(work, `${size}.png`);
    execFileSync('rsvg-convert', ['--width', String(size), '--height', String(size), '--format', 'png', '-o', out, svgPath]);
    cache.set(size, readFileSync(out));
  }
  return cache.get(size);
}

// Apple icon image: "icns", total length, then (type, length, PNG) records; lengths include
// their 8-byte headers and are big-endian.
function icns(entries) {
  const records = entries.map(([type, size]) => {
    const data = png(size);
    const header = Buffer.alloc(8);
    header.write(type, 0, 'ascii');
    header.writeUInt32BE(8 + data.length, 4);
    return Buffer.concat([header, data]);
  });
  const header = Buffer.alloc(8);
  header.write('icns', 0, 'ascii');
  header.writeUInt32BE(8 + records.reduce((n, r) => n + r.length, 0), 4);
  return Buffer.concat([header, ...records]);
}

// Windows icon: a directory of 16-byte entries followed by PNG images (little-endian).
function ico(sizes) {
  const images = sizes.map(png);
  const dir = Buffer.alloc(6 + 16 * sizes.length);
  dir.writeUInt16LE(0, 0);
  dir.writeUInt16LE(1, 2); // icon
  dir.writeUInt16LE(sizes.length, 4);
  let offset = dir.length;
  sizes.forEach((size, i) => {
    const at = 6 + 16 * i;
    dir.writeUInt8(size >= 256 ? 0 : size, at); // 0 means 256
    dir.writeUInt8(size >= 256 ? 0 : size, at + 1);
    dir.writeUInt8(0, at + 2); // no palette
    dir.writeUInt8(0, at + 3);
    dir.writeUInt16LE(1, at + 4); // planes
    dir.writeUInt16LE(32, at + 6); // bits per pixel
    dir.writeUInt32LE(images[i].length, at + 8);
    dir.writeUInt32LE(offset, at + 12);
    offset += images[i].length;
  });
  return Buffer.concat([dir, ...images]);
}

const icons = join(web, 'icons');
mkdirSync(icons, { recursive: true });
writeFileSync(join(icons, '32x32.png'), png(32));
writeFileSync(join(icons, '128x128.png'), png(128));
writeFileSync(join(icons, '128x128@2x.png'), png(256));
writeFileSync(
  join(icons, 'icon.icns'),
  icns([
    ['icp4', 16],
    ['icp5', 32],
    ['icp6', 64],
    ['ic07', 128],
    ['ic08', 256],
    ['ic09', 512],
    ['ic10', 1024],
  ]),
);
writeFileSync(join(icons, 'icon.ico'), ico([16, 24, 32, 48, 64, 256]));
rmSync(work, { recursive: true, force: true });
console.log('icons/: 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico');
