// The data inspector against a folder written by the game generator.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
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
  return runWith({}, ...args);
}

function runWith(options, ...args) {
  const r = spawnSync(inspector, args, { encoding: 'utf8', ...options });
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
  // "-" reads names from standard input, one a line; after "--" a name may begin with "-".
  const piped = runWith({ input: 'rules.ini\r\n\nabcde\n' }, 'hash', '-', '--', '-x');
  assert.equal(piped.status, 0, piped.stderr);
  assert.equal(piped.stdout, `0xf025a96c rules.ini\n0x518e3366 abcde\n${run('hash', '--', '-x').stdout}`);
  assert.match(piped.stdout, / -x\n$/);
});

test('mix list names the entries it knows and reports the layout on standard error', () => {
  const r = run('mix', 'list', join(game, 'ra2.mix'));
  assert.equal(r.status, 0, r.stderr);
  const lines = r.stdout.trim().split('\n');
  assert.equal(lines.length, 15); // nine archives of the game, six of its temperate and snow theaters
  for (const line of lines) assert.match(line, /^0x[0-9a-f]{8} \d+ \d+ [a-z]+\.mix$/);
  assert.ok(lines.some((l) => l.endsWith(' local.mix')));
  assert.match(r.stderr, /^encrypted layout, flags 0x00030000, 15 entries, body at \d+$/m);

  // Unknown names stay bare; --names supplies them.
  const other = join(work, 'other.mix');
  const names = join(work, 'names.txt');
  writeFileSync(names, 'language.ini\r\n');
  const plain = run('mix', 'list', join(game, 'language.mix'), '--names', names);
  assert.equal(plain.status, 0, plain.stderr);
  assert.match(plain.stdout, / language\.ini$/m);
  assert.match(plain.stderr, /^plain layout, flags 0x00010000, 3 entries/m);
  assert.ok(!existsSync(other));

  // A cut-off archive: every entry past the end is marked, and the listing fails.
  const cut = join(work, 'cut.mix');
  const whole = readFileSync(join(game, 'ra2.mix'));
  const cutLength = Math.floor(whole.length / 2);
  writeFileSync(cut, whole.subarray(0, cutLength));
  const listed = run('mix', 'list', cut);
  assert.equal(listed.status, 1);
  const marked = listed.stdout
    .trim()
    .split('\n')
    .filter((l) => l.endsWith(' [passes the end of the file]'));
  assert.ok(marked.length > 0 && marked.length < 15, listed.stdout);
  assert.match(
    listed.stderr,
    new RegExp(`^kestrum-data: ${marked.length} entries pass the end of ".*cut\\.mix" \\(${cutLength} bytes\\)$`, 'm'),
  );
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
  const toStdout = spawnSync(inspector, ['mix', 'extract', join(game, 'ra2.mix'), 'local.mix', '-o', '-']);
  assert.equal(toStdout.status, 0, String(toStdout.stderr));
  assert.deepEqual(toStdout.stdout, readFileSync(out));
});

test('resolve shows the serving archive and what it shadows', () => {
  const r = run('resolve', game, 'unittem.pal', '--profile', 'yr');
  assert.equal(r.status, 0, r.stderr);
  assert.match(
    r.stdout,
    /^unittem\.pal: served by cachemd\.mix \(layer Expansion, priority 100, source game, from real-file-system > ra2md\.mix > cachemd\.mix\)$/m,
  );
  assert.match(r.stdout, /^ {2}shadows cache\.mix \(layer BaseGame/m);
  const ra2 = run('resolve', game, 'unittem.pal');
  assert.match(ra2.stdout, /served by cache\.mix/);
  assert.doesNotMatch(ra2.stdout, /shadows/);
});

test('usage errors exit with 2, bad input with 1, each with one message line', () => {
  const empty = join(work, 'empty');
  mkdirSync(empty, { recursive: true });
  const ra2Only = join(work, 'ra2only');
  assert.equal(spawnSync(generator, [ra2Only, '--ra2-only']).status, 0);
  const ra2 = join(game, 'ra2.mix');
  const cases = [
    // arguments, exit status, the message line
    [['frobnicate'], 2, /^kestrum-data: unknown command "frobnicate" \(see kestrum-data --help\)$/],
    [['hsh', 'x'], 2, /^kestrum-data: unknown command "hsh"; did you mean "hash"\?/],
    [['mix', 'lst', ra2], 2, /^kestrum-data: unknown command "mix lst"; did you mean "mix list"\?/],
    [['mix'], 2, /^kestrum-data mix: a subcommand is needed$/],
    [['ini'], 2, /^kestrum-data ini: a subcommand is needed$/],
    [['--frob', 'hash'], 2, /^kestrum-data: unknown option --frob/],
    [['mix', 'list'], 2, /^kestrum-data: missing arguments \(usage: kestrum-data mix list FILE/],
    [['mix', 'extract', ra2, 'local.mix'], 2, /^kestrum-data: missing -o OUT/],
    [['resolve', game, 'rules.ini', '--profile', 'ts'], 2, /^kestrum-data: unknown profile "ts"/],
    [['mix', 'list', join(work, 'nothere.mix')], 1, /^kestrum-data: No file at ".*nothere\.mix"$/],
    [['mix', 'list', join(game, 'keyboard.ini')], 1, /is not a MIX archive/],
    [['mix', 'extract', ra2, 'nothere.shp', '-o', join(work, 'x')], 1, /^kestrum-data: File "nothere\.shp" not found$/],
    [
      ['resolve', game, 'nothere.ini'],
      1,
      /^kestrum-data: "nothere\.ini" is not in the mounted game folder \(profile ra2\)$/,
    ],
    [['resolve', join(work, 'nofolder'), 'rules.ini'], 1, /^kestrum-data: No game folder at/],
    [
      ['resolve', empty, 'rules.ini'],
      1,
      /^kestrum-data: ".*empty" is not a complete Red Alert 2 folder \(profile ra2\)\. Missing: language\.mix, multi\.mix, ra2\.mix$/,
    ],
    [
      ['ini', 'effective', ra2Only, 'rulesmd.ini', '--profile', 'yr'],
      1,
      /Missing: langmd\.mix, multimd\.mix, ra2md\.mix\. It is a complete Red Alert 2 folder: try --profile ra2$/,
    ],
    [['ini', 'file', ra2], 1, /^kestrum-data: ".*ra2\.mix" is not an INI file: it holds binary data$/],
    [
      ['ini', 'effective', game, 'local.mix'],
      1,
      /^kestrum-data: "local\.mix" is not an INI file: it holds binary data$/,
    ],
  ];
  for (const [args, status, message] of cases) {
    const r = run(...args);
    const label = `${args.join(' ')}: ${r.stderr}`;
    assert.equal(r.status, status, label);
    const lines = r.stderr.trim().split('\n');
    assert.match(lines[0], message, label);
    assert.equal(lines.filter((l) => l.startsWith('kestrum-data')).length, 1, label);
    if (status === 1) assert.equal(lines.length, 1, label); // no engine warnings before the message
    assert.equal(r.stdout, '', label);
  }
  // Nothing at all: the help, on standard error.
  const bare = run();
  assert.equal(bare.status, 2);
  assert.match(bare.stderr, /^Usage: kestrum-data /);
});

test('--help, --version and the command families describe themselves on standard output', () => {
  const r = run('--help');
  assert.equal(r.status, 0);
  for (const c of [
    'hash NAME',
    'mix list FILE',
    'mix extract FILE NAME -o OUT',
    'resolve FOLDER NAME',
    'ra2 (the default)',
  ]) {
    assert.ok(r.stdout.includes(c), c);
  }
  for (const line of r.stdout.split('\n')) assert.ok(line.length <= 80, line);
  const mixList = run('mix', 'list', '--help');
  assert.equal(mixList.status, 0);
  assert.match(mixList.stdout, /Offsets count from the start of the archive body/);
  const family = run('mix', '--help');
  assert.equal(family.status, 0);
  assert.match(family.stdout, /^ {2}mix extract /m);
  assert.match(family.stdout, /^ {2}mix list /m);
  assert.match(run('--version').stdout, /^kestrum-data \d+\.\d+\.\d+\S*\n$/);
});

test("the engine's own files are built in: folder commands work from any directory", () => {
  const elsewhere = { cwd: work };
  const r = runWith(elsewhere, 'resolve', game, 'rulestk.ini');
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.stdout, /^rulestk\.ini: served by engine-resources \(layer ExtensionRuntime/);
  const builtIn = runWith(elsewhere, 'modhash', game, '--profile', 'yr');
  const fromSource = run(
    'modhash',
    game,
    '--profile',
    'yr',
    '--engine-res',
    join(repoRoot, 'frontend', 'static', 'res'),
  );
  assert.equal(builtIn.status, 0, builtIn.stderr);
  assert.equal(builtIn.stdout, fromSource.stdout);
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
