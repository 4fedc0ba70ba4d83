// The inspector's INI commands against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
const inspector = join(binDir, 'kestrum-data');
const generator = join(binDir, 'kestrum-gamegen');
const engineRes = join(repoRoot, 'frontend', 'static', 'res');

let work;
let game;

function run(...args) {
  const r = spawnSync(inspector, [...args, ...(args[0] === 'ini' && args[1] === 'file' ? [] : ['--engine-res', engineRes])], {
    encoding: 'latin1',
  });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

before(() => {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  work = mkdtempSync(join(tmpdir(), 'kestrum-data-ini-'));
  game = join(work, 'game');
  const g = spawnSync(generator, [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
  // What the content hash reads besides the INI files the generator writes.
  writeFileSync(join(game, 'shroud.shp'), Buffer.from([1, 2, 3]));
  for (const theater of ['temperatmd', 'snowmd', 'urbanmd', 'urbannmd', 'desertmd', 'lunarmd'])
    writeFileSync(join(game, `${theater}.ini`), '[General]\r\n');
  writeFileSync(join(game, 'INI', 'rulesmd.ini'), '[General]\r\nName=Loose\r\n[#include]\r\n1=extra.ini\r\n2=gone.ini\r\n');
  writeFileSync(join(game, 'extra.ini'), '[General]\nName = Extra ; from the include\n');
});

after(() => rmSync(work, { recursive: true, force: true }));

test('ini file prints the exact serialisation of one loose file', () => {
  const file = join(work, 'loose.ini');
  writeFileSync(file, 'x=1\n[A]\nK = v ; c\n[a]\nL[]=1\nL[]=2\n');
  const r = run('ini', 'file', file);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout, '[__ROOT__]\r\nx=1\r\n\r\n[A]\r\nK=v\r\nL[]=1\r\nL[]=2\r\n');
  assert.equal(run('ini', 'file', join(work, 'none.ini')).status, 1);
});

test('ini effective merges the include chain and warns about its problems', () => {
  const r = run('ini', 'effective', game, 'rulesmd.ini', '--profile', 'yr');
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout, '[__ROOT__]\r\n\r\n[General]\r\nName=Extra\r\n');
  assert.match(r.stderr, /warning: ARES_INCLUDE_MISSING: Ares INI include "gone.ini" was not found/);
  assert.equal(run('ini', 'effective', game, 'nothing.ini', '--profile', 'yr').status, 1);
});

test('ini explain names the winning file with its chain, then what it shadows', () => {
  const r = run('ini', 'explain', game, 'rulesmd.ini', 'General', 'Name', '--profile', 'yr');
  assert.equal(r.status, 0, r.stderr);
  const lines = r.stdout.split('\n');
  assert.equal(lines[0], '[General] Name');
  assert.equal(lines[1], '  value Extra');
  assert.match(lines[3], /include chain rulesmd\.ini -> extra\.ini$/);
  assert.equal(lines[4], '  shadows Loose');
});

test('modhash prints eight hex digits that follow the listed files only', () => {
  const first = run('modhash', game, '--profile', 'yr');
  assert.equal(first.status, 0, first.stderr);
  assert.match(first.stdout, /^[0-9a-f]{8}\n$/);
  writeFileSync(join(game, 'unlisted.ini'), '[Anything]\r\nK=v\r\n');
  assert.equal(run('modhash', game, '--profile', 'yr').stdout, first.stdout);
  writeFileSync(join(game, 'shroud.shp'), Buffer.from([1, 2, 4]));
  assert.notEqual(run('modhash', game, '--profile', 'yr').stdout, first.stdout);
});
