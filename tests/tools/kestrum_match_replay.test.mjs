// kestrum-match --record and --replay, natively and over the WebAssembly
// engine under Node: a run with selections, move orders, a ping and a
// resignation is recorded, played back to its end with every checkpoint
// checked (the same hash lines, then "replay verified through tick N"), and
// the same replay with one changed action record is refused with the desync
// message at the first checkpoint after the change. A replay written by one
// build plays back in the other.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { binDir, generatedGame, repoRoot } from './lib/tools.mjs';

const runners = {
  native: (args) => spawnSync(join(binDir, 'kestrum-match'), args, { encoding: 'utf8', maxBuffer: 64 << 20 }),
  wasm: (args) =>
    spawnSync(process.execPath, [join(repoRoot, 'build', 'wasm', 'kestrum-match.mjs'), ...args], {
      encoding: 'utf8',
      maxBuffer: 64 << 20,
    }),
};

const TICKS = 1300;
// Player 0 is the human "Player", player 1 the AI; the ids are the duel's starting units.
const ACTIONS = [
  '5 0 SelectUnits 070000000800000009000000',
  '6 0 OrderUnits 00022c001e00',
  '400 0 SelectUnits 0a000000',
  '401 0 OrderUnits 000230002000',
  '900 0 PingLocation 35002400',
  '1000 1 ResignGame -',
].join('\n');

let fixture;
before(() => {
  fixture = generatedGame('kestrum-match-replay-');
  writeFileSync(join(fixture.work, 'actions.txt'), ACTIONS + '\n');
});
after(() => fixture.remove());

function record(build) {
  const out = join(fixture.work, `${build}.ra2replay`);
  const r = runners[build]([
    fixture.game,
    'kduel.map',
    '--ticks',
    String(TICKS),
    '--game-id',
    'replay-test',
    '--timestamp',
    '1700000000000',
    '--actions',
    join(fixture.work, 'actions.txt'),
    '--record',
    out,
  ]);
  assert.equal(r.status, 0, r.stderr);
  return { out, trace: r.stdout };
}

// The replay with the player of its ResignGame record changed from the AI to
// the human: from tick 1000 on, another player leaves the match.
function withChangedRecord(path) {
  const bytes = Buffer.from(readFileSync(path, 'utf8'), 'base64');
  let at = 6;
  for (let i = 0; i < 3; i++) at += 2 + bytes.readUInt16LE(at);
  at += 4 + 4 + 8;
  for (let i = 0; i < 2; i++) at += 2 + bytes.readUInt16LE(at);
  const count = bytes.readUInt32LE(at);
  at += 4;
  for (let i = 0; i < count; i++) {
    const type = bytes[at + 5];
    if (type === 3) {
      assert.equal(bytes[at + 4], 1);
      bytes[at + 4] = 0;
      const changed = path.replace(/\.ra2replay$/, '-changed.ra2replay');
      writeFileSync(changed, bytes.toString('base64'));
      return changed;
    }
    at += 8 + bytes.readUInt16LE(at + 6);
  }
  assert.fail('the replay has no ResignGame record');
}

for (const build of ['native', 'wasm']) {
  test(`${build}: a recorded run plays back to its end with every checkpoint verified`, () => {
    const { out, trace } = record(build);
    for (const player of ['native', 'wasm']) {
      const r = runners[player]([fixture.game, '--replay', out]);
      assert.equal(r.status, 0, r.stderr);
      const lines = r.stdout.trimEnd().split('\n');
      assert.equal(lines.at(-1), `replay verified through tick ${TICKS}`);
      assert.equal(lines.slice(0, -1).join('\n') + '\n', trace, `${player} playback of the ${build} recording`);
    }
  });

  test(`${build}: a changed action record is a desync at the next checkpoint`, () => {
    const { out } = record(build);
    const r = runners[build]([fixture.game, '--replay', withChangedRecord(out)]);
    assert.equal(r.status, 1);
    assert.match(
      r.stderr,
      /^kestrum-match: \[ReplayTurnManager\] Desync detected at tick 1200: expected=\d+, actual=\d+\n$/m,
    );
    assert.doesNotMatch(r.stdout, /replay verified/);
  });
}

test('--record and --replay refuse what they cannot do', () => {
  const cases = [
    [
      [fixture.game, 'kduel.map', '--timestamp', '1500', '--record', join(fixture.work, 'x.ra2replay')],
      /whole seconds/,
    ],
    [[fixture.game, 'kduel.map', '--replay', 'x'], /a replay names its map/],
    [[fixture.game, '--replay', join(fixture.work, 'missing.ra2replay')], /cannot read the replay file/],
  ];
  writeFileSync(join(fixture.work, 'bad.ra2replay'), 'AAAA');
  cases.push([[fixture.game, '--replay', join(fixture.work, 'bad.ra2replay')], /Invalid replay file/]);
  for (const [args, message] of cases) {
    const r = runners.native(args);
    assert.equal(r.status, 1, args.join(' '));
    assert.match(r.stderr, /^kestrum-match: /);
    assert.match(r.stderr, message);
  }
  assert.ok(existsSync(join(binDir, 'kestrum-match')));
});
