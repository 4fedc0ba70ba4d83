// The inspector's rules command against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, cpSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
const inspector = join(binDir, 'kestrum-data');
const generator = join(binDir, 'kestrum-gamegen');

const kinds = [
  'buildings',
  'infantry',
  'vehicles',
  'aircraft',
  'terrain',
  'smudges',
  'animations',
  'voxelanims',
  'overlays',
  'warheads',
  'tiberiums',
  'superweapons',
  'countries',
  'weapons',
  'sides',
  'armors',
];

let work;
let game;
let broken; // the generated game with a section taken out of its rules

function run(...args) {
  const r = spawnSync(inspector, args, { encoding: 'utf8' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// The first line a user sees: standard output on success, else the error.
function firstLine(r) {
  return (r.status === 0 ? r.stdout : r.stderr).split('\n')[0];
}

// The same game with the loose INI/rules.ini replacing the base rules, minus one section.
function withoutSection(dir, section) {
  cpSync(game, dir, { recursive: true });
  const effective = run('ini', 'effective', game, 'rules.ini', '--profile', 'ra2');
  assert.equal(effective.status, 0, effective.stderr);
  const header = `[${section}]\r\n`;
  assert.ok(effective.stdout.includes(header), `no ${header} in the generated rules`);
  const text = effective.stdout.replace(
    new RegExp(`\\[${section}\\]\\r\\n(?:[^\\[\\r\\n][^\\r\\n]*\\r\\n|\\r\\n)*`),
    '',
  );
  writeFileSync(join(dir, 'INI', 'rules.ini'), text, 'latin1');
  return dir;
}

before(() => {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  work = mkdtempSync(join(tmpdir(), 'kestrum-data-rules-'));
  game = join(work, 'game');
  const g = spawnSync(generator, [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
  broken = {
    powerups: withoutSection(join(work, 'no-powerups'), 'Powerups'),
    country: withoutSection(join(work, 'no-country'), 'Corvin'),
  };
});

after(() => rmSync(work, { recursive: true, force: true }));

test('rules: arguments give the exit status and first line', () => {
  const cases = [
    [['--list', 'buildings'], 0, '0 KFACT'],
    [['--list', 'infantry', '--profile', 'ra2'], 0, '0 KRIFLE'],
    [['--list', 'countries'], 0, '0 Avalon'],
    [['--list', 'weapons'], 0, '0 KPodShot'],
    [['--list', 'armors'], 0, '0 none'],
    [['--general', '--profile', 'yr'], 0, /^\{"general":\{"aircraftFogReveal":0,/],
    [['KTANK'], 0, /^\{"name":"KTANK","type":7,"index":2,/],
    [['avalon', '--profile', 'ra2'], 0, /^\{"name":"Avalon","id":0,"order":0,"networkIndex":0,/],
    [['KNOPE'], 1, 'kestrum-data: No rules record named "KNOPE"'],
    [['--list', 'bogus'], 2, /^kestrum-data: Unknown list kind "bogus" \(one of buildings, infantry, .*, armors\)/],
    [['--list', 'sides', '--general'], 2, /^kestrum-data: --list and --general exclude each other/],
    [[], 2, /^kestrum-data: missing arguments/],
  ];
  for (const [args, status, line] of cases) {
    const r = run('rules', game, ...args);
    assert.equal(r.status, status, `${args.join(' ')}: ${r.stderr}`);
    if (typeof line === 'string') assert.equal(firstLine(r), line, args.join(' '));
    else assert.match(firstLine(r), line, args.join(' '));
  }
  const missing = [
    [broken.powerups, 'kestrum-data: Missing [Powerups] section'],
    [broken.country, 'kestrum-data: Missing ini section for country Corvin'],
    [join(work, 'nowhere'), `kestrum-data: No game folder at "${join(work, 'nowhere')}"`],
  ];
  for (const [folder, line] of missing) {
    const r = run('rules', folder, '--list', 'sides', '--profile', 'ra2');
    assert.equal(r.status, 1, folder);
    assert.equal(r.stdout, '', folder);
    assert.deepEqual(r.stderr.trimEnd().split('\n'), [line], folder);
  }
});

test('rules --list prints "ID NAME" lines in id order for every kind', () => {
  for (const kind of kinds) {
    const r = run('rules', game, '--list', kind);
    assert.equal(r.status, 0, `${kind}: ${r.stderr}`);
    const lines = r.stdout.trimEnd().split('\n');
    assert.ok(lines.length > 0, kind);
    let previous = -1;
    for (const line of lines) {
      const m = /^(\d+) (\S+)$/.exec(line);
      assert.ok(m, `${kind}: ${line}`);
      assert.ok(Number(m[1]) > previous, `${kind}: ids ascend at ${line}`);
      previous = Number(m[1]);
    }
  }
  // Custom armors continue from 100 after the eleven built-in ones.
  const armors = run('rules', game, '--list', 'armors').stdout.split('\n');
  assert.deepEqual([armors[10], armors[11]], ['10 special_2', '100 kevlar']);
});

test('rules NAME prints the record with its derived values', () => {
  const tank = JSON.parse(run('rules', game, 'KTANK').stdout);
  assert.equal(tank.speed, (256 * 6) / 65); // a Vehicle locomotor divides by 65
  assert.equal(tank.locomotorType, 8);
  assert.equal(tank.armorType, 101);
  const keys = Object.keys(tank);
  assert.ok(keys.indexOf('aiBasePlanningSide') < keys.indexOf('eliteAbilities'), 'keys in reading order');
  const country = JSON.parse(run('rules', game, 'Corvin').stdout);
  assert.equal(country.sideName, 'Nod');
  assert.equal(country.side, 1);
});
