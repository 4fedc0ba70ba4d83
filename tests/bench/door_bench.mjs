// The door's cost for bulk data, in the engine module built for Node:
// parseIni and serializeIni of a rules-sized INI (about 1.8 MB) through the
// binding, resolving 20,000 names one call at a time and in one call, and a
// string-table lookup against a JavaScript Map. Prints medians in ms.
//   node tests/bench/door_bench.mjs [build folder]   (default build/wasm)
// Run it against two builds side by side to compare them; the C++ work alone
// is timed by tests/bench/wasm/run_engine_wasm_bench.sh.
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const folder = resolve(process.argv[2] ?? join(process.cwd(), 'build', 'wasm'));
const engine = createRequire(import.meta.url)(join(folder, 'kestrum_engine_node.cjs'))();

function median(runs, body) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    body();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

let text = '';
for (let s = 0; s < 3000; s++) {
  text += `[OBJECT${s}]\r\n`;
  for (let k = 0; k < 30; k++) text += `Key${k}=Value ${k} ; note\r\n`;
}
text += '[BuildingTypes]\r\n';
for (let i = 0; i < 5000; i++) text += `${i}=B${i}\r\n`;

// Older modules answered with objects; bulk ones take UTF-8 bytes or a packed buffer and answer with JSON text.
const utf8 = new TextEncoder();
const bulk = typeof engine.resolveMountedFiles === 'function';
let packIniData;
if (bulk) {
  // The page's encoder, bundled from its TypeScript source.
  const { buildSync } = await import('esbuild');
  const out = buildSync({
    entryPoints: ['frontend/engine/engine_codec.ts'],
    bundle: true,
    format: 'esm',
    write: false,
  });
  ({ packIniData } = await import(
    `data:text/javascript;base64,${Buffer.from(out.outputFiles[0].contents).toString('base64')}`
  ));
}
const parse = (t) => (bulk ? JSON.parse(engine.parseIni(utf8.encode(t)).value) : engine.parseIni(t).value);
const sections = parse(text);
const serialize = bulk ? (d) => engine.serializeIni(packIniData(d)).value : (d) => engine.serializeIni(d).value;

console.log(`module: ${folder} (${bulk ? 'bulk door' : 'one call per item'})`);
console.log(`parseIni through the door    ${median(7, () => parse(text)).toFixed(1)} ms`);
console.log(`serializeIni through the door ${median(7, () => serialize(sections)).toFixed(1)} ms`);

const names = Array.from({ length: 20000 }, (_, i) => `art/unit${i}.shp`);
console.log(
  `resolve 20,000 names, one call each ${median(5, () => names.forEach((n) => engine.resolveMountedFile(n))).toFixed(1)} ms`,
);
if (engine.resolveMountedFiles)
  console.log(
    `resolve 20,000 names, one call     ${median(5, () => JSON.parse(engine.resolveMountedFiles(names).value)).toFixed(1)} ms`,
  );

const table = new engine.StringTable();
table.setValue('GUI:Credits', 'Credits', 'runtime');
const map = new Map([['GUI:Credits', 'Credits']]);
const cache = new Map();
const cached = (key) => {
  let t = cache.get(key);
  if (t === undefined) cache.set(key, (t = table.get(key, []).value));
  return t;
};
const N = 100000;
const perCall = (f) =>
  (
    (median(5, () => {
      for (let i = 0; i < N; i++) f('GUI:Credits');
    }) /
      N) *
    1e6
  ).toFixed(0);
console.log(
  `string lookup: engine ${perCall((k) => table.get(k, []))} ns, page cache ${perCall(cached)} ns, Map ${perCall((k) => map.get(k))} ns`,
);
table.delete();
