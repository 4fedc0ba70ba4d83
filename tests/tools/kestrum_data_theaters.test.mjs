// The inspector's theater and tile commands against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
const inspector = join(binDir, 'kestrum-data');

let work;
let game;

const run = (...args) => spawnSync(inspector, args, { encoding: 'utf8' });

function pngSize(path) {
  const bytes = readFileSync(path);
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

before(() => {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  work = mkdtempSync(join(tmpdir(), 'kestrum-data-theaters-'));
  game = join(work, 'game');
  const g = spawnSync(join(binDir, 'kestrum-gamegen'), [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
});

after(() => rmSync(work, { recursive: true, force: true }));

test('theater prints the settings row, the tile sets and maxTileNum for both engines', () => {
  for (const [profile, row] of [
    ['ra2', 'Temperate temperat.ini isotemp.mix,temperat.mix,tem.mix .tem T isotem.pal unittem.pal temperat.pal libtem.pal'],
    ['yr', 'Temperate temperatmd.ini isotemp.mix,isotemmd.mix,temperat.mix,tem.mix .tem T isotem.pal unittem.pal temperat.pal libtem.pal'],
  ]) {
    const r = run('theater', game, 'temperate', '--profile', profile);
    assert.equal(r.status, 0, r.stderr);
    const lines = r.stdout.trimEnd().split('\n');
    assert.equal(lines[0], row);
    assert.equal(lines.length, 1 + 12 + 1);
    assert.equal(lines[3], '2 2 16 "Clear To Rough LAT" crough');
    assert.equal(lines[11], '10 51 6 "High Bridges" hbridge');
    assert.equal(lines.at(-1), 'maxTileNum 58');
  }
  const lunar = run('theater', game, 'lunar');
  assert.equal(lunar.status, 1);
  assert.match(lunar.stderr, /Unsupported theater "Lunar" for engine "RedAlert2"/);
  assert.equal(run('theater', game, 'arctic').status, 2);
});

test('tmp lists a template\'s cells and draws it with its extra data', () => {
  const r = run('tmp', `${game}:cliff04.tem`);
  assert.equal(r.status, 0, r.stderr);
  const lines = r.stdout.trimEnd().split('\n');
  assert.equal(lines[0], '2 2 60 30');
  assert.match(lines[1], /^0 0 0 height 4 terrain 15 ramp 0 flags 3 /);
  assert.equal(lines[4], '3 empty');

  const out = join(work, 'cliff.png');
  const drawn = run('tmp', `${game}:cliff04.tem`, '--palette', `${game}:isotem.pal`, '--png', out);
  assert.equal(drawn.status, 0, drawn.stderr);
  // Two cells raised by four levels (60 pixels) above a third: 120 wide, 60 + 45 high.
  assert.deepEqual(pngSize(out), [120, 105]);
  assert.equal(run('tmp', `${game}:cliff04.tem`, '--png', out).status, 2);
});
