// The match door's per-frame cost, in the engine module built for Node:
// refreshing the snapshot of about 2,000 spawned objects and reading eight
// fields of each from its typed-array views, against reading the same eight
// fields through one binding call per object per field. Also the runner's
// ticks per second natively and under Node on the same match.
//   node tests/bench/match_door_bench.mjs [build folder]   (default build/wasm)
// The match: the generated game's kcross.mpr with 2,000 trees added on clear
// cells (a loose file of the folder), one human and one AI.
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = process.cwd();
const folder = resolve(process.argv[2] ?? join(root, 'build', 'wasm'));
const bin = join(root, 'build', 'native', 'bin');
const TREES = 2000;

function tool(name, ...args) {
  const r = spawnSync(join(bin, name), args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (r.status !== 0) throw new Error(`${name} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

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

// The game, with the bench map among the user's maps.
const work = mkdtempSync(join(tmpdir(), 'kestrum-door-bench-'));
const game = join(work, 'game');
tool('kestrum-gamegen', game);
const map = join(work, 'kcross.mpr');
tool('kestrum-data', 'mix', 'extract', join(game, 'multi.mix'), 'kcross.mpr', '-o', map);
const clear = tool('kestrum-data', 'map', 'tiles', map)
  .trim()
  .split('\n')
  .map((line) => line.split(' ').map(Number))
  .filter(([, , , , , tile]) => tile === 0)
  .map(([, , rx, ry]) => ry * 1000 + rx);
let terrain = '[Terrain]\r\n';
for (const cell of clear.slice(0, TREES)) terrain += `${cell}=KTREE01\r\n`;
const text = readFileSync(map, 'latin1').replace(/\[Terrain\]\r?\n/, '[TerrainOld]\r\n');
writeFileSync(join(game, 'kbench.map'), text + '\r\n' + terrain, 'latin1');
// The generated art has no tree: a loose art.ini (mounted over the archives)
// gives it one, so that the trees are spawned and not skipped.
const art = tool('kestrum-data', 'ini', 'effective', game, 'art.ini');
writeFileSync(join(game, 'art.ini'), `${art}\r\n[KTREE01]\r\nImage=KTREE01\r\n`, 'latin1');

// The folder as the page's storage adapter hands it to the engine.
function directory(path, name) {
  const files = new Map();
  const dirs = new Map();
  for (const entry of readdirSync(path)) {
    const full = join(path, entry);
    if (statSync(full).isDirectory()) dirs.set(entry, full);
    else files.set(entry, readFileSync(full));
  }
  return {
    name: () => name,
    listFiles: () => [...files].map(([p, b]) => ({ path: p, size: b.length })),
    containsFile: (p) => files.has(p),
    fileSize: (p) => (files.has(p) ? files.get(p).length : -1),
    readRange: (p, offset, view) => {
      const b = files.get(p);
      if (!b) return `FileNotFoundError:${p}`;
      view.set(b.subarray(offset, offset + view.length));
      return '';
    },
    subdirectory: (n) => (dirs.has(n) ? directory(dirs.get(n), n) : null),
  };
}

const engine = createRequire(import.meta.url)(join(folder, 'kestrum_engine_node.cjs'))();
const resDir = join(root, 'frontend', 'static', 'res');
const engineFiles = [
  'rulestk.ini',
  'arttk.ini',
  'mpmodestk.ini',
  'mpfreeforallmd.ini',
  'missions.pkt',
  'nodogengikills.ini',
  'ui.ini',
].map((name) => ({ name, bytes: readFileSync(join(resDir, name)) }));
const mounted = engine.mountGameFromPageStorage(directory(game, 'gameres'), 'ra2', engineFiles);
if (!mounted.ok) throw new Error(mounted.error.message);
const session = new engine.MatchSession();
const started = session.start('kbench.map', { players: [{ name: 'Player' }], ais: [{}] });
if (!started.ok) throw new Error(started.error.message);
for (let i = 0; i < 15; i++) session.doGameTurn(0);

const count = session.refreshSnapshot().value.count;
let sink = 0;
const viaSnapshot = median(51, () => {
  const s = session.refreshSnapshot().value;
  for (let i = 0; i < s.count; i++)
    sink += s.id[i] + s.kind[i] + s.typeIndex[i] + s.x[i] + s.y[i] + s.z[i] + s.flags[i] + s.health[i];
});
const refreshOnly = median(51, () => {
  sink += session.refreshSnapshot().value.count;
});
const views = session.refreshSnapshot().value;
const readOnly = median(51, () => {
  for (let i = 0; i < views.count; i++)
    sink +=
      views.id[i] +
      views.kind[i] +
      views.typeIndex[i] +
      views.x[i] +
      views.y[i] +
      views.z[i] +
      views.flags[i] +
      views.health[i];
});
const ids = Array.from(session.refreshSnapshot().value.id);
const viaGetters = median(51, () => {
  for (const id of ids) for (let field = 0; field < 8; field++) sink += session.debugObjectField(id, field).value;
});

console.log(`module: ${folder}`);
console.log(`objects in the snapshot                 ${count}`);
console.log(`snapshot refresh + 8 fields per object  ${viaSnapshot.toFixed(3)} ms`);
console.log(`  of which the refresh                   ${refreshOnly.toFixed(3)} ms`);
console.log(`  of which reading the views            ${readOnly.toFixed(3)} ms`);
console.log(`8 binding calls per object              ${viaGetters.toFixed(3)} ms`);
console.log(`ratio (calls / snapshot)                ${(viaGetters / viaSnapshot).toFixed(1)}`);

// The runner on the same match, natively and under Node: the time of N ticks
// less the time of the same run with none (mounting and building the match),
// medians of three runs each.
const ticks = 50000;
const timed = (command, args) => {
  const runs = [];
  let final = '';
  for (let i = 0; i < 3; i++) {
    const start = performance.now();
    const r = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
    if (r.status !== 0) throw new Error(r.stderr);
    runs.push(performance.now() - start);
    final = r.stdout.trim().split('\n').at(-1);
  }
  runs.sort((a, b) => a - b);
  return { ms: runs[1], final };
};
const args = [game, 'kbench.map', '--ticks', String(ticks), '--hash-every', String(ticks)];
const none = [game, 'kbench.map', '--ticks', '0'];
const native = join(bin, 'kestrum-match');
const node = [join(folder, 'kestrum-match.mjs')];
const nativeRun = timed(native, args);
const nativeSetup = timed(native, none);
const wasmRun = timed(process.execPath, [...node, ...args]);
const wasmSetup = timed(process.execPath, [...node, ...none]);
const tps = (run, setup) => ticks / ((run.ms - setup.ms) / 1000);
console.log(`runner, ${ticks} ticks of this match (hash at the end only):`);
console.log(
  `  native ${tps(nativeRun, nativeSetup).toFixed(0)} ticks/s, Node ${tps(wasmRun, wasmSetup).toFixed(0)} ticks/s`,
);
console.log(
  `  set-up native ${nativeSetup.ms.toFixed(0)} ms, Node ${wasmSetup.ms.toFixed(0)} ms; same final hash: ${nativeRun.final === wasmRun.final}`,
);
session.dispose();
session.delete();
rmSync(work, { recursive: true, force: true });
if (sink === 0.5) console.log('');
