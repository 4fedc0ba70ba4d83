// The inspector's picture commands against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { existsSync } from 'node:fs';
import { generatedGame, run, pngSize } from './lib/tools.mjs';

let work;
let game;
let remove;

before(() => {
  ({ work, game, remove } = generatedGame('kestrum-data-images-'));
});

after(() => remove());

test('pal, shp and pcx read files of the mounted game folder', () => {
  const pal = run('pal', `${game}:gls.pal`, '--profile', 'yr');
  assert.equal(pal.status, 0, pal.stderr);
  const lines = pal.stdout.trimEnd().split('\n');
  assert.equal(lines.length, 257);
  assert.equal(lines[0], '0 0 0 0');
  assert.equal(lines[16], '16 252 0 0'); // the house-colour band starts at full red
  assert.equal(lines[31], '31 32 0 0');
  assert.match(lines[256], /^hash 0x[0-9a-f]{8}$/);

  const shp = run('shp', `${game}:glsl.shp`);
  assert.equal(shp.status, 0, shp.stderr);
  assert.equal(shp.stdout, '96 72 3\n0 4 6 40 30 3\n1 0 0 0 0 3\n2 50 40 40 30 3\n');

  const sheet = join(work, 'sheet.png');
  const frame = join(work, 'frame.png');
  const picture = join(work, 'picture.png');
  assert.equal(run('shp', `${game}:glsl.shp`, '--palette', `${game}:gls.pal`, '--png', sheet).status, 0);
  assert.deepEqual(pngSize(sheet), [288, 72]);
  assert.equal(
    run('shp', `${game}:glsl.shp`, '--palette', `${game}:gls.pal`, '--png', frame, '--frame', '2').status,
    0,
  );
  assert.deepEqual(pngSize(frame), [40, 30]);
  assert.equal(run('pcx', `${game}:cce_il.pcx`, '--png', picture).status, 0);
  assert.deepEqual(pngSize(picture), [9, 20]);
});

test('bad input exits 1 and a wrong command line 2, with one kestrum-data line', () => {
  const cases = [
    [
      ['shp', `${game}:glsl.shp`, '--palette', `${game}:gls.pal`, '--png', join(work, 'x.png'), '--frame', '3'],
      /^kestrum-data: Image index out of bounds \(file=glsl\.shp, index=3, numImages=3, images\.length=3\)$/,
      1,
    ],
    [['shp', `${game}:glsl.shp`, '--png', join(work, 'x.png')], /^kestrum-data: --png needs --palette/, 2],
    [['pcx', `${game}:gls.pal`], /^kestrum-data: Not a PCX File$/, 1],
    [['pal', `${game}:nothing.pal`], /^kestrum-data: File "nothing\.pal" not found in VFS$/, 1],
    [['pal', join(work, 'missing.pal')], /^kestrum-data: No file at /, 1],
  ];
  for (const [args, message, status] of cases) {
    const r = run(...args);
    assert.equal(r.status, status, args.join(' '));
    const errors = r.stderr
      .trimEnd()
      .split('\n')
      .filter((l) => l.startsWith('kestrum-data:'));
    assert.equal(errors.length, 1, r.stderr);
    assert.match(errors[0], message);
  }
  assert.ok(!existsSync(join(work, 'x.png')));
});
