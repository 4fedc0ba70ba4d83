#!/usr/bin/env node
// Writes a game-like folder for the import and serving benchmarks:
//   node tests/bench/make_game_folder.mjs DIR [TOTAL_MIB=1024] [FILES=2000]
// A handful of large archives (about two thirds of the bytes) and many small
// files in a few nested folders, with random content. The three archives the
// import requires are among them, so the folder imports as a complete game.
import { mkdirSync, openSync, writeSync, closeSync, existsSync } from 'node:fs';
import { randomFillSync } from 'node:crypto';
import { join, dirname } from 'node:path';

const [dir, totalMiB = '1024', fileCount = '2000'] = process.argv.slice(2);
if (!dir) {
  console.error('usage: make_game_folder.mjs DIR [TOTAL_MIB] [FILES]');
  process.exit(2);
}
if (existsSync(dir)) {
  console.error(`${dir} exists; remove it first`);
  process.exit(2);
}
const total = Number(totalMiB) * 1024 * 1024;
const count = Number(fileCount);

// Share of the total for each large file, game-like names.
const large = [
  ['ra2.mix', 0.24],
  ['ra2md.mix', 0.14],
  ['language.mix', 0.06],
  ['langmd.mix', 0.05],
  ['multi.mix', 0.04],
  ['multimd.mix', 0.04],
  ['Movies/intro.bik', 0.06],
  ['Movies/allied01.bik', 0.04],
];
const largeShare = large.reduce((sum, [, share]) => sum + share, 0);
const smallCount = count - large.length;
const folders = ['', 'Maps', 'Maps/Custom', 'Music', 'Sounds', 'INI', 'Cameos/Allied', 'Cameos/Soviet'];
const extensions = ['.map', '.ini', '.wav', '.shp', '.pal', '.csf', '.vxl', '.hva', '.mix'];

const files = large.map(([name, share]) => [name, Math.floor(total * share)]);
// Small files: sizes spread over two decades around their mean.
const smallBytes = total - files.reduce((sum, [, size]) => sum + size, 0);
const weights = Array.from({ length: smallCount }, (_, i) => 0.1 + (1.9 * ((i * 7919) % smallCount)) / smallCount);
const weightSum = weights.reduce((a, b) => a + b, 0);
for (let i = 0; i < smallCount; ++i) {
  const folder = folders[i % folders.length];
  const name = `file${String(i).padStart(4, '0')}${extensions[i % extensions.length]}`;
  files.push([folder ? `${folder}/${name}` : name, Math.floor((smallBytes * weights[i]) / weightSum)]);
}

const chunk = Buffer.allocUnsafe(4 * 1024 * 1024);
let written = 0;
for (const [path, size] of files) {
  const full = join(dir, path);
  mkdirSync(dirname(full), { recursive: true });
  const fd = openSync(full, 'w');
  for (let left = size; left > 0;) {
    const n = Math.min(left, chunk.length);
    randomFillSync(chunk, 0, n);
    writeSync(fd, chunk, 0, n);
    left -= n;
  }
  closeSync(fd);
  written += size;
}
console.log(
  `${files.length} files, ${written} bytes in ${dir} (${(largeShare * 100).toFixed(0)}% in ${large.length} large files)`,
);
