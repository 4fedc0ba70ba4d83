// kestrum-match, native and over the WebAssembly engine under Node: the same
// command lines give byte-identical output, the per-tick hash traces of every
// generated map equal the golden traces kept in tests/data/golden/match, and
// bad input ends with one "kestrum-match:" line and exit status 1.
//
//   KESTRUM_UPDATE_GOLDEN=1 node --test tests/tools/kestrum_match.test.mjs
// rewrites the golden traces from the native build (review the diff).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { binDir, generatedGame, repoRoot } from './lib/tools.mjs';

const nativeRunner = join(binDir, 'kestrum-match');
const wasmRunner = join(repoRoot, 'build', 'wasm', 'kestrum-match.mjs');
const goldenDir = join(repoRoot, 'tests', 'data', 'golden', 'match');
const updateGolden = process.env.KESTRUM_UPDATE_GOLDEN === '1';

const builds = {
  native: (args) => spawnSync(nativeRunner, args, { encoding: 'utf8', maxBuffer: 64 << 20 }),
  wasm: (args) => spawnSync(process.execPath, [wasmRunner, ...args], { encoding: 'utf8', maxBuffer: 64 << 20 }),
};

let fixture;
before(() => {
  assert.ok(existsSync(nativeRunner), `missing ${nativeRunner}`);
  assert.ok(existsSync(wasmRunner), `missing ${wasmRunner}`);
  fixture = generatedGame('kestrum-match-');
});
after(() => fixture.remove());

// Both builds, the same answer; returns it.
function runBoth(args) {
  const native = builds.native(args);
  const wasm = builds.wasm(args);
  assert.equal(wasm.stdout, native.stdout, `stdout differs for ${args.join(' ')}`);
  assert.equal(wasm.stderr, native.stderr, `stderr differs for ${args.join(' ')}`);
  assert.equal(wasm.status, native.status, `status differs for ${args.join(' ')}`);
  return native;
}

const TRACE_MAPS = ['kduel.map', 'kcross.mpr', 'kcamp01.map'];
const TRACE_TICKS = 2000;

for (const map of TRACE_MAPS) {
  test(`${map}: ${TRACE_TICKS} ticks give the golden trace, natively and under Node`, () => {
    const r = runBoth([fixture.game, map, '--ticks', String(TRACE_TICKS)]);
    assert.equal(r.status, 0, r.stderr);
    const lines = r.stdout.trimEnd().split('\n');
    assert.equal(lines.length, TRACE_TICKS + 1);
    assert.match(lines[0], /^0 0x[0-9a-f]{8}$/);
    assert.match(lines.at(-1), new RegExp(`^final ${TRACE_TICKS} 0x[0-9a-f]{8}$`));
    const golden = join(goldenDir, `${map}.trace`);
    if (updateGolden) {
      mkdirSync(goldenDir, { recursive: true });
      writeFileSync(golden, r.stdout);
    }
    assert.ok(existsSync(golden), `missing golden trace ${golden} (KESTRUM_UPDATE_GOLDEN=1 writes it)`);
    // A change meant to change the world rewrites the traces (see the top of this file).
    assert.equal(r.stdout, readFileSync(golden, 'utf8'), `${map} left its golden trace`);
  });
}

test('the seed, the hash interval and the player set-up shape the trace', () => {
  const base = [fixture.game, 'kduel.map', '--ticks', '30'];
  const plain = runBoth(base);
  assert.equal(plain.status, 0, plain.stderr);
  // Every 10th tick of the same run: those lines of the full trace, and the same final line.
  const sparse = runBoth([...base, '--hash-every', '10']);
  const full = plain.stdout.trimEnd().split('\n');
  assert.deepEqual(sparse.stdout.trimEnd().split('\n'), [full[0], full[10], full[20], full[30]]);
  // Another game id or timestamp seeds another world.
  for (const other of [
    ['--game-id', '7'],
    ['--timestamp', '1000'],
  ]) {
    const r = runBoth([...base, ...other]);
    assert.equal(r.status, 0, r.stderr);
    assert.notEqual(r.stdout, plain.stdout, other.join(' '));
  }
  // Fixed choices for both players are a valid set-up too.
  const fixed = runBoth([...base, '--player', 'Anna:0:1:0', '--ai', '1:2:1']);
  assert.equal(fixed.status, 0, fixed.stderr);
});

test('bad input ends with one kestrum-match line and status 1, in both builds', () => {
  const actions = (name, text) => {
    const path = join(fixture.work, name);
    writeFileSync(path, text);
    return path;
  };
  const cases = [
    [[], 'kestrum-match: missing FOLDER and MAP'],
    [[fixture.game], 'kestrum-match: missing MAP'],
    [[fixture.game, 'kduel.map', 'extra'], 'kestrum-match: unexpected argument "extra"'],
    [[fixture.game, 'kduel.map', '--speed', '3'], 'kestrum-match: unknown option --speed'],
    [[fixture.game, 'kduel.map', '--ticks'], 'kestrum-match: --ticks needs a value'],
    [[fixture.game, 'kduel.map', '--ticks', '-1'], 'kestrum-match: --ticks takes a whole number, not "-1"'],
    [
      [fixture.game, 'kduel.map', '--hash-every', '0'],
      'kestrum-match: --hash-every takes a whole number from 1, not "0"',
    ],
    [
      [fixture.game, 'kduel.map', '--timestamp', '1.5'],
      'kestrum-match: --timestamp takes whole milliseconds, not "1.5"',
    ],
    [
      [fixture.game, 'kduel.map', '--player', 'Anna:0:1'],
      'kestrum-match: --player takes NAME:COUNTRY:COLOR:START (indexes or "random"), not "Anna:0:1"',
    ],
    [
      [fixture.game, 'kduel.map', '--ai', 'x:random:random'],
      'kestrum-match: --ai takes COUNTRY:COLOR:START (indexes or "random"), not "x:random:random"',
    ],
    [[fixture.game, 'kduel.map', '--profile', 'ts'], 'kestrum-match: unknown profile "ts" (ra2, yr or mental-omega)'],
    [
      [join(fixture.work, 'nowhere'), 'kduel.map'],
      `kestrum-match: No game folder at "${join(fixture.work, 'nowhere')}"`,
    ],
    [[fixture.game, 'nowhere.map'], 'kestrum-match: Map "nowhere.map" not found in imported game resources'],
    // The game factory's own set-up messages.
    [
      [fixture.game, 'kduel.map', '--player', 'Anna:99:random:random'],
      'kestrum-match: Unknown multiplayer country index "99"',
    ],
    [
      [fixture.game, 'kduel.map', '--ai', 'random:random:random', '--ai', 'random:random:random'],
      'kestrum-match: Map has fewer starting locations than players',
    ],
    [
      [fixture.game, 'kduel.map', '--actions', actions('short.txt', '0 0 NoAction -\n\n# comment\n3 0 9\n')],
      'kestrum-match: actions line 4: expected TICK PLAYERNUMBER ACTIONTYPE HEXPAYLOAD',
    ],
    [
      [fixture.game, 'kduel.map', '--actions', actions('type.txt', '0 0 Fly -\n')],
      'kestrum-match: actions line 1: unknown action type "Fly"',
    ],
    [
      [fixture.game, 'kduel.map', '--actions', actions('hex.txt', '0 0 6 0a0\n')],
      'kestrum-match: actions line 1: payload has an odd number of hex digits',
    ],
    [
      [fixture.game, 'kduel.map', '--actions', actions('player.txt', '2 9 SellObject 01000000\n')],
      'kestrum-match: actions line 1: the match has no player #9',
    ],
  ];
  for (const [args, message] of cases) {
    const r = runBoth(args);
    assert.equal(r.status, 1, `${args.join(' ')}: ${r.stderr}`);
    assert.equal(r.stdout, '', args.join(' '));
    assert.equal(r.stderr, `${message}\n`, args.join(' '));
  }
});

test('actions that decode but do nothing leave the trace alone; --dump-objects lists the spawned objects', () => {
  const base = [fixture.game, 'kduel.map', '--ticks', '20'];
  const plain = runBoth(base);
  // An id no object has, and a payload that does not fit its type: invalid, so nothing happens.
  const path = join(fixture.work, 'idle.txt');
  writeFileSync(path, '# tick player type payload\n5 0 SellObject ffff0000\n5 0 6 01\n7 1 NoAction -\n');
  const withActions = runBoth([...base, '--actions', path]);
  assert.equal(withActions.status, 0, withActions.stderr);
  assert.equal(withActions.stdout, plain.stdout);

  // Orders go through selection and order processing in both builds alike.
  const orders = join(fixture.work, 'orders.txt');
  writeFileSync(
    orders,
    '2 0 SelectUnits 0400000008000000\n2 0 OrderUnits 0900\n3 0 OrderUnits 000228002400\n4 1 OrderUnits 0b00\n',
  );
  const ordered = runBoth([...base, '--actions', orders, '--dump-objects']);
  assert.equal(ordered.status, 0, ordered.stderr);

  const dump = runBoth([...base, '--dump-objects']);
  assert.equal(dump.status, 0, dump.stderr);
  const rows = dump.stdout.trimEnd().split('\n').slice(21);
  assert.ok(rows.length > 0, 'the match has objects');
  const ids = rows.map((row) => {
    assert.match(row, /^\d+ [A-Za-z]+ \S+ -?\d+ -?\d+ -?\d+ \S+$/);
    return Number(row.split(' ')[0]);
  });
  assert.deepEqual(
    ids,
    [...ids].sort((a, b) => a - b),
    'in id order',
  );
});
