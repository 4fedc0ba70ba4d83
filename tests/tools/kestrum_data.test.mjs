// The data inspector against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
const inspector = join(binDir, 'kestrum-data');
const generator = join(binDir, 'kestrum-gamegen');

let work;
let game;

function run(...args) {
  const r = spawnSync(inspector, args, { encoding: 'utf8' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

before(() => {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  work = mkdtempSync(join(tmpdir(), 'kestrum-data-'));
  game = join(work, 'game');
  const g = spawnSync(generator, [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
});

after(() => rmSync(work, { recursive: true, force: true }));

test('hash prints 0x and eight lower-case hex digits, then the name', () => {
  const r = run('hash', 'rules.ini', 'RULES.INI', 'abcde');
  assert.equal(r.status, 0);
  assert.equal(r.stdout, '0xf025a96c rules.ini\n0xf025a96c RULES.INI\n0x518e3366 abcde\n');
});

test('mix list names the entries it knows and reports the layout on standard error', () => {
  const r = run('mix', 'list', join(game, 'ra2.mix'));
  assert.equal(r.status, 0, r.stderr);
  const lines = r.stdout.trim().split('\n');
  assert.equal(lines.length, 9);
  for (const line of lines) assert.match(line, /^0x[0-9a-f]{8} \d+ \d+ [a-z]+\.mix$/);
  assert.ok(lines.some((l) => l.endsWith(' local.mix')));
  assert.match(r.stderr, /^encrypted layout, flags 0x00030000, 9 entries, body at \d+$/m);

  // Unknown names stay bare; --names supplies them.
  const other = join(work, 'other.mix');
  const names = join(work, 'names.txt');
  writeFileSync(names, 'language.ini\r\n');
  const plain = run('mix', 'list', join(game, 'language.mix'), '--names', names);
  assert.equal(plain.status, 0, plain.stderr);
  assert.match(plain.stdout, / language\.ini$/m);
  assert.match(plain.stderr, /^plain layout, flags 0x00010000, 2 entries/m);
  assert.ok(!existsSync(other));
});

test('mix extract writes the entry bytes, by name or by hash', () => {
  const out = join(work, 'local.mix');
  const r = run('mix', 'extract', join(game, 'ra2.mix'), 'local.mix', '-o', out);
  assert.equal(r.status, 0, r.stderr);
  const nested = run('mix', 'extract', out, 'rules.ini', '-o', join(work, 'rules.ini'));
  assert.equal(nested.status, 0, nested.stderr);
  assert.match(readFileSync(join(work, 'rules.ini'), 'latin1'), /^\[General\]/);
  const byHash = run('mix', 'extract', out, '0xf025a96c', '-o', join(work, 'byhash.ini'));
  assert.equal(byHash.status, 0, byHash.stderr);
  assert.deepEqual(readFileSync(join(work, 'byhash.ini')), readFileSync(join(work, 'rules.ini')));
});

test('resolve shows the serving archive and what it shadows', () => {
  const r = run('resolve', game, 'unittem.pal', '--profile', 'yr');
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.stdout, /^unittem\.pal: served by cachemd\.mix \(layer Expansion, priority 100, source game, from real-file-system > ra2md\.mix > cachemd\.mix\)$/m);
  assert.match(r.stdout, /^ {2}shadows cache\.mix \(layer BaseGame/m);
  const ra2 = run('resolve', game, 'unittem.pal');
  assert.match(ra2.stdout, /served by cache\.mix/);
  assert.doesNotMatch(ra2.stdout, /shadows/);
});

test('bad input exits with 1 and one line on standard error', () => {
  const cases = [
    ['mix', 'list', join(work, 'nothere.mix')],
    ['mix', 'list', join(game, 'keyboard.ini')],
    ['mix', 'extract', join(game, 'ra2.mix'), 'nothere.shp', '-o', join(work, 'x')],
    ['resolve', game, 'nothere.ini'],
    ['resolve', game, 'rules.ini', '--profile', 'ts'],
    ['resolve', join(work, 'nofolder'), 'rules.ini'],
    ['frobnicate'],
    ['mix', 'extract', join(game, 'ra2.mix'), 'local.mix'],
  ];
  for (const args of cases) {
    const r = run(...args);
    assert.equal(r.status, 1, args.join(' '));
    const errorLines = r.stderr.trim().split('\n').filter((l) => l.startsWith('kestrum-data: '));
    assert.equal(errorLines.length, 1, `${args.join(' ')}: ${r.stderr}`);
  }
  const missing = run('resolve', game, 'nothere.ini');
  assert.match(missing.stderr, /^kestrum-data: "nothere\.ini" is not in the mounted game folder \(profile ra2\)$/m);
});

test('--help lists the commands', () => {
  const r = run('--help');
  assert.equal(r.status, 0);
  for (const c of ['hash NAME', 'mix list FILE', 'mix extract FILE NAME -o OUT', 'resolve FOLDER NAME']) {
    assert.ok(r.stdout.includes(c), c);
  }
});

test('resolve --match also mounts map archives from the maps folder', () => {
  const maps = join(work, 'withmaps');
  const g = spawnSync(generator, [maps], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
  // A map archive is a MIX; an extracted nested archive serves as one.
  const mapDir = join(maps, 'maps');
  spawnSync('mkdir', ['-p', mapDir]);
  const extracted = run('mix', 'extract', join(maps, 'ra2.mix'), 'local.mix', '-o', join(mapDir, 'tourney.mmx'));
  assert.equal(extracted.status, 0, extracted.stderr);
  const startUp = run('resolve', maps, 'rules.ini');
  assert.match(startUp.stdout, /served by local\.mix/);
  const match = run('resolve', maps, 'rules.ini', '--match');
  assert.equal(match.status, 0, match.stderr);
  assert.match(match.stdout, /^rules\.ini: served by tourney\.mmx \(layer MapOverride, priority 600, source map/m);
  assert.match(match.stdout, /^ {2}shadows local\.mix/m);
});
