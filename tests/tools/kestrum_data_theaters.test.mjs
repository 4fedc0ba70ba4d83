// The inspector's theater and tile commands against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { generatedGame, run, pngSize } from './lib/tools.mjs';

let work;
let game;
let remove;

before(() => {
  ({ work, game, remove } = generatedGame('kestrum-data-theaters-'));
});

after(() => remove());

test('theater prints the settings row, the tile sets and maxTileNum for both engines', () => {
  for (const [profile, row] of [
    [
      'ra2',
      'Temperate temperat.ini isotemp.mix,temperat.mix,tem.mix .tem T isotem.pal unittem.pal temperat.pal libtem.pal',
    ],
    [
      'yr',
      'Temperate temperatmd.ini isotemp.mix,isotemmd.mix,temperat.mix,tem.mix .tem T isotem.pal unittem.pal temperat.pal libtem.pal',
    ],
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

test("tmp lists a template's cells and draws it with its extra data", () => {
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
