// Builds the front end into build/frontend-dist: frontend/static as it is, the
// esbuild bundle under /assets/, and the engine module from the WebAssembly
// build. The host embeds exactly this folder.
//
// Everything is built into a staging folder first and only the files whose
// bytes changed are copied over: the embedded table depends on every file's
// time stamp, so rewriting unchanged files would relink the programs on
// every build.
import { build } from 'esbuild';
import {
  cpSync,
  existsSync,
  mkdirSync,
  rmSync,
  copyFileSync,
  readdirSync,
  readFileSync,
  rmdirSync,
  statSync,
} from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readProductVersion } from './version.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const dist = process.env.KESTRUM_FRONTEND_DIST ?? join(root, 'build', 'frontend-dist');
const wasmBuild = process.env.KESTRUM_WASM_BUILD ?? join(root, 'build', 'wasm');
const out = `${dist}.staging-${process.pid}`;

// The staging folder goes however the build ends.
process.on('exit', () => rmSync(out, { recursive: true, force: true }));
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
cpSync(join(root, 'frontend', 'static'), out, { recursive: true });

for (const name of ['kestrum_engine.mjs', 'kestrum_engine.wasm']) {
  const source = join(wasmBuild, name);
  if (!existsSync(source)) {
    console.error(`missing ${source}: build the WebAssembly preset first (cmake --build --preset wasm)`);
    process.exit(1);
  }
  copyFileSync(source, join(out, name));
}

// The in-page archive reader's binary, served from the embedded table (the
// page never downloads code).
copyFileSync(join(root, 'node_modules', '7z-wasm', '7zz.wasm'), join(out, '7zz.wasm'));

// The media converter of the music import (single-thread FFmpeg core), loaded
// by the page only when a theme archive is imported: its worker is bundled,
// the core's glue and binary are copied as they are.
mkdirSync(join(out, 'ffmpeg'), { recursive: true });
for (const name of ['ffmpeg-core.js', 'ffmpeg-core.wasm']) {
  copyFileSync(join(root, 'node_modules', '@ffmpeg', 'core', 'dist', 'esm', name), join(out, 'ffmpeg', name));
}
await build({
  entryPoints: { worker: join(root, 'node_modules', '@ffmpeg', 'ffmpeg', 'dist', 'esm', 'worker.js') },
  outdir: join(out, 'ffmpeg'),
  bundle: true,
  format: 'esm',
  target: 'es2022',
  platform: 'browser',
  minify: process.env.KESTRUM_MINIFY !== '0',
  legalComments: 'none',
  logLevel: 'warning',
});

await build({
  entryPoints: { main: join(root, 'frontend', 'frame', 'main.ts') },
  outdir: join(out, 'assets'),
  bundle: true,
  format: 'esm',
  target: 'es2022',
  platform: 'browser',
  sourcemap: false,
  minify: process.env.KESTRUM_MINIFY !== '0',
  legalComments: 'none',
  // The archive reader's glue names Node's modules on a path the page never takes.
  external: ['module', 'fs', 'path', 'url', 'crypto'],
  logLevel: 'warning',
  define: { __KESTRUM_VERSION__: JSON.stringify(readProductVersion(root)) },
});
// The files below `dir`, as paths relative to it.
function filesBelow(dir, prefix = '') {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesBelow(join(dir, entry.name), join(prefix, entry.name)) : [join(prefix, entry.name)],
  );
}

function sameBytes(a, b) {
  return statSync(a).size === statSync(b).size && readFileSync(a).equals(readFileSync(b));
}

// Removes the empty folders below `dir` (not `dir` itself).
function pruneEmptyFolders(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const path = join(dir, entry.name);
    pruneEmptyFolders(path);
    if (readdirSync(path).length === 0) rmdirSync(path);
  }
}

const built = new Set(filesBelow(out));
let changed = 0;
mkdirSync(dist, { recursive: true });
for (const file of filesBelow(dist)) {
  if (!built.has(file)) {
    rmSync(join(dist, file));
    changed++;
  }
}
for (const file of built) {
  const target = join(dist, file);
  if (existsSync(target) && sameBytes(join(out, file), target)) continue;
  mkdirSync(dirname(target), { recursive: true });
  copyFileSync(join(out, file), target);
  changed++;
}
pruneEmptyFolders(dist);
rmSync(out, { recursive: true, force: true });
console.log(`front end built into ${dist} (${changed ? `${changed} files changed` : 'unchanged'})`);
