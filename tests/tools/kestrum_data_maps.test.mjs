// The inspector's map commands against the maps of a generated game folder.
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
  const r = spawnSync(inspector, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

before(() => {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  work = mkdtempSync(join(tmpdir(), 'kestrum-maps-'));
  game = join(work, 'game');
  const g = spawnSync(generator, [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
});

after(() => rmSync(work, { recursive: true, force: true }));

test('map info, tiles and overlays read a map inside the mounted folder and a loose copy alike', () => {
  const info = run('map', 'info', `${game}:kcross.mpr`);
  assert.equal(info.status, 0, info.stderr);
  const parsed = JSON.parse(info.stdout);
  assert.deepEqual(parsed.size, [0, 0, 56, 44]);
  assert.equal(parsed.theater, 'TEMPERATE');
  assert.equal(parsed.tileCount, 111 * 44);
  assert.equal(parsed.startingLocations.length, 4);
  assert.equal(parsed.maxSlots, 4);
  assert.equal(parsed.title, 'NOSTR:Kestrum Crossing');
  assert.match(parsed.digest, /^[0-9a-f]{1,8}$/);

  const tiles = run('map', 'tiles', `${game}:kcross.mpr`);
  assert.equal(tiles.status, 0, tiles.stderr);
  const lines = tiles.stdout.trim().split('\n');
  assert.equal(lines.length, parsed.tileCount);
  for (const line of lines.slice(0, 20)) assert.match(line, /^(\d+ ){6}\d+$/);
  const overlays = run('map', 'overlays', `${game}:kcross.mpr`).stdout.trim().split('\n');
  assert.equal(overlays.length, parsed.overlayCount);

  // The preview, and a missing map's message.
  const png = join(work, 'preview.png');
  const preview = run('map', 'preview', `${game}:kduel.map`, '--png', png);
  assert.equal(preview.status, 0, preview.stderr);
  assert.deepEqual([...readFileSync(png).subarray(1, 4)], [0x50, 0x4e, 0x47]);
  const missing = run('map', 'info', `${game}:nowhere.map`);
  assert.equal(missing.status, 1);
  assert.match(missing.stderr, /Map "nowhere\.map" not found in imported game resources/);
  const broken = join(work, 'broken.map');
  writeFileSync(broken, '[Basic]\r\nName=x\r\n');
  assert.match(run('map', 'info', broken).stderr, /\[Map\] section not found/);
});

test('maps lists the packaged maps; map check answers ok or the first problem, exiting 0 either way', () => {
  const list = run('maps', game, '--profile', 'yr');
  assert.equal(list.status, 0, list.stderr);
  const rows = list.stdout
    .trim()
    .split('\n')
    .map((l) => l.split('\t'));
  assert.deepEqual(
    rows.map((r) => r.slice(0, 4)),
    [
      ['kduel.map', 'NOSTR:Kestrum Duel', '2', 'yes'],
      ['kcross.mpr', 'NOSTR:Kestrum Crossing', '4', 'yes'],
    ],
  );
  const check = run('map', 'check', game, 'kduel.map', '--profile', 'yr');
  assert.equal(check.status, 0, check.stderr);
  assert.equal(check.stdout, 'ok\n');
});

test('map passability gives every cell its speed and island; water parts the land and carries the boats', () => {
  const cells = (speedType, ...more) => {
    const r = run('map', 'passability', game, 'kcross.mpr', speedType, ...more);
    assert.equal(r.status, 0, r.stderr);
    return r.stdout
      .trim()
      .split('\n')
      .map((line) => {
        assert.match(line, /^\d+ \d+ \d+(\.\d+)? \d+$/);
        const [rx, ry, speed, island] = line.split(' ').map(Number);
        return { rx, ry, speed, island };
      });
  };
  // Storage order and count are those of the map's cells.
  const tiles = run('map', 'tiles', `${game}:kcross.mpr`)
    .stdout.trim()
    .split('\n')
    .map((l) => l.split(' ').map(Number));
  const wheel = cells('Wheel');
  assert.equal(wheel.length, tiles.length);
  const water = new Set(tiles.filter((t) => t[5] === 42 || t[5] === 43).map((t) => `${t[2]},${t[3]}`));
  assert.ok(water.size > 0);
  for (const c of wheel) {
    assert.equal(c.island === 0, c.speed === 0, `${c.rx},${c.ry}`);
    if (water.has(`${c.rx},${c.ry}`)) assert.equal(c.speed, 0);
  }
  // Boats: the open water is one region, which no wheeled region shares.
  const boats = cells('4');
  const lake = new Set(boats.filter((c) => water.has(`${c.rx},${c.ry}`) && c.speed > 0).map((c) => c.island));
  assert.equal(lake.size, 1);
  assert.ok(!lake.has(0));
  // Flyers have no graph; infantry have their own.
  assert.ok(cells('winged').every((c) => c.island === 0));
  assert.equal(cells('Foot', '--infantry').length, tiles.length);
  const bad = run('map', 'passability', game, 'kcross.mpr', 'Sled');
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /Unknown speed type "Sled"/);
});
