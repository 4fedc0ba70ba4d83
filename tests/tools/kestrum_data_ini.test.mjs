// The inspector's INI commands against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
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
  const r = spawnSync(
    inspector,
    [...args, ...(args[0] === 'ini' && args[1] === 'file' ? [] : ['--engine-res', engineRes])],
    {
      encoding: 'latin1',
    },
  );
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

before(() => {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  work = mkdtempSync(join(tmpdir(), 'kestrum-data-ini-'));
  game = join(work, 'game');
  const g = spawnSync(generator, [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
  writeFileSync(
    join(game, 'INI', 'rulesmd.ini'),
    '[General]\r\nName=Loose\r\n[#include]\r\n1=extra.ini\r\n2=gone.ini\r\n',
  );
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

test('modhash of a freshly generated folder: eight hex digits that follow the listed files only', () => {
  for (const [profile, flags] of [
    ['yr', []],
    ['ra2', ['--ra2-only']],
  ]) {
    const fresh = join(work, `fresh-${profile}`);
    const g = spawnSync(generator, [fresh, ...flags], { encoding: 'utf8' });
    assert.equal(g.status, 0, g.stderr);
    const first = run('modhash', fresh, '--profile', profile);
    assert.equal(first.status, 0, first.stderr);
    assert.match(first.stdout, /^[0-9a-f]{8}\n$/);
    writeFileSync(join(fresh, 'unlisted.ini'), '[Anything]\r\nK=v\r\n');
    assert.equal(run('modhash', fresh, '--profile', profile).stdout, first.stdout, profile);
    // One byte of a listed file (the last pixel of shroud.shp, read as INI text).
    const shroud = readFileSync(join(fresh, 'shroud.shp'));
    shroud[shroud.length - 1] ^= 2;
    writeFileSync(join(fresh, 'shroud.shp'), shroud);
    const changed = run('modhash', fresh, '--profile', profile);
    assert.equal(changed.status, 0, changed.stderr);
    assert.notEqual(changed.stdout, first.stdout, profile);
  }
});

test('a Latin-1 include name reaches the file system as the character it is', () => {
  // The includer is a game file (Latin-1: "\xE9" is "é"); the included file is
  // named as the desktop names files (UTF-8).
  writeFileSync(
    join(game, 'latin.ini'),
    Buffer.from('[General]\r\nName=Root\r\n[#include]\r\n1=\xE9t\xE9.ini\r\n', 'latin1'),
  );
  writeFileSync(join(game, 'été.ini'), '[General]\r\nName=Included\r\n');
  const r = run('ini', 'effective', game, 'latin.ini', '--profile', 'yr');
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout, '[__ROOT__]\r\n\r\n[General]\r\nName=Included\r\n');
  assert.doesNotMatch(r.stderr, /ARES_INCLUDE/);
  const resolved = spawnSync(inspector, ['resolve', game, 'été.ini', '--profile', 'yr', '--engine-res', engineRes], {
    encoding: 'utf8',
  });
  assert.equal(resolved.status, 0, resolved.stderr);
  assert.match(resolved.stdout, /^été\.ini: served by mem\.archive /);
  assert.match(resolved.stdout, /loose file in the real file system: été\.ini$/m);
});
