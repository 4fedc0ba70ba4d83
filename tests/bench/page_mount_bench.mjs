// The start-up mount of a game folder as the page runs it, in the engine
// module built for Node: the folder's files are read into JavaScript buffers
// (as page storage's load() does), then mountImportedGameFromPageStorage runs
// over an adapter with page storage's semantics (readRange copies from those
// buffers; a whole-file read without `keep` hands the page's copy over).
// Prints the mount time, the WebAssembly heap after the mount, the bytes the
// page still holds and the process's peak resident size.
//
//   node tests/bench/page_mount_bench.mjs GAME_DIR [build folder]
// GAME_DIR is made by `kestrum-gamegen DIR --large MIB`; the build folder
// defaults to build/wasm. Run it against two builds to compare them.
import { createRequire } from 'node:module';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';

const [gameDir, buildDir = join(process.cwd(), 'build', 'wasm')] = process.argv.slice(2);
if (!gameDir) throw new Error('usage: node tests/bench/page_mount_bench.mjs GAME_DIR [build folder]');
const engine = createRequire(import.meta.url)(join(resolve(buildDir), 'kestrum_engine_node.cjs'))();

const SKIP = new Set(['mods', 'maps', 'cache', 'replays', 'music', 'taunts']);
function walk(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (dir === gameDir && SKIP.has(name.toLowerCase())) continue;
      walk(path, out);
    } else out.push(relative(gameDir, path));
  }
  return out;
}

const loadStart = performance.now();
const bytes = new Map(walk(gameDir).map((p) => [p, new Uint8Array(readFileSync(join(gameDir, p)))]));
const sizes = new Map([...bytes].map(([p, b]) => [p, b.length]));
const total = [...sizes.values()].reduce((a, b) => a + b, 0);
const loadMs = performance.now() - loadStart;

const adapter = {
  name: () => 'gameres',
  listFiles: () => [...sizes].map(([path, size]) => ({ path, size })),
  containsFile: (path) => sizes.has(path),
  fileSize: (path) => sizes.get(path) ?? -1,
  readRange: (path, offset, view, keep) => {
    const held = bytes.get(path);
    if (!held) return `IOError:File "${path}" was not loaded from storage before it was read`;
    if (offset + view.length > held.length) return `IOError:File "${path}" is shorter than asked`;
    view.set(held.subarray(offset, offset + view.length));
    if (!keep && offset === 0 && view.length === held.length) bytes.delete(path);
    return '';
  },
  subdirectory: () => null,
};

const mountStart = performance.now();
const result = engine.mountImportedGameFromPageStorage(adapter, 'yr');
const mountMs = performance.now() - mountStart;
const held = [...bytes.values()].reduce((a, b) => a + b.length, 0);
const heap = engine.HEAPU8 ? engine.HEAPU8.length : NaN;
const peak = Number(readFileSync('/proc/self/status', 'utf8').match(/VmHWM:\s+(\d+)/)[1]) * 1024;
const mib = (n) => (n / 1048576).toFixed(0) + ' MiB';

console.log(`module: ${buildDir}`);
console.log(`folder: ${mib(total)} in ${sizes.size} files, read into the page in ${loadMs.toFixed(0)} ms`);
if (!result.ok) console.log(`mount failed: ${result.error.name}: ${result.error.message}`);
else console.log(`mount: ${result.value.length} archives in ${mountMs.toFixed(0)} ms`);
console.log(
  `WebAssembly heap after the mount: ${mib(heap)}; page still holds ${mib(held)}; peak resident ${mib(peak)}`,
);
