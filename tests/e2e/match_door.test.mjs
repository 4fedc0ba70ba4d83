// The match door in a real page: the engine module in headless Chromium
// mounts the generated game, creates a match on a generated map through the
// TypeScript wrapper (frontend/engine/match_session.ts), runs ticks, and the
// snapshot's positions equal what the engine reports for each object through
// its debug call; the world hash after those ticks is the one the native
// headless runner prints for the same match.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import { repoRoot, tempDir } from './lib/harness.mjs';
import { frontendDist, launchChromium, openPage, serveStatic } from './lib/browser.mjs';

const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
const ENGINE_FILES = [
  'rulestk.ini',
  'arttk.ini',
  'mpmodestk.ini',
  'mpfreeforallmd.ini',
  'missions.pkt',
  'nodogengikills.ini',
  'ui.ini',
];
const TICKS = 45;

function tool(name, ...args) {
  const path = join(binDir, name);
  assert.ok(existsSync(path), `missing ${path}: build the native preset first`);
  const r = spawnSync(path, args, { encoding: 'utf8' });
  assert.equal(r.status, 0, `${name} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

async function matchBundle() {
  const r = await build({
    stdin: { contents: "export * from './frontend/engine/match_session.ts';", resolveDir: repoRoot, loader: 'ts' },
    bundle: true,
    format: 'iife',
    globalName: '__kestrumMatch',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
  });
  return r.outputFiles[0].text;
}

// Evaluated in the page: mounts the served game folder from memory, plays
// TICKS turns and compares every snapshot row with the debug call.
const PLAY = `(async ({ files, engineFiles, ticks }) => {
  const M = window.__kestrumMatch;
  const { default: create } = await import('/kestrum_engine.mjs');
  const engine = await create({ locateFile: (path) => new URL(path, location.origin + '/').href });
  const bytes = async (url) => new Uint8Array(await (await fetch(url)).arrayBuffer());
  const game = new Map();
  for (const name of files) game.set(name, await bytes('/game/' + name));
  const directory = {
    name: () => 'gameres',
    listFiles: () => [...game].map(([path, b]) => ({ path, size: b.length })),
    containsFile: (path) => game.has(path),
    fileSize: (path) => (game.has(path) ? game.get(path).length : -1),
    readRange: (path, offset, view) => {
      const b = game.get(path);
      if (!b) return 'FileNotFoundError:' + path;
      view.set(b.subarray(offset, offset + view.length));
      return '';
    },
    subdirectory: () => null,
  };
  const engineList = [];
  for (const name of engineFiles) engineList.push({ name, bytes: await bytes('/res/' + name) });
  const mounted = engine.mountGameFromPageStorage(directory, 'ra2', engineList);
  if (!mounted.ok) return { error: mounted.error };

  const session = M.MatchSession.start(engine, 'kduel.map', { players: [{ name: 'Player' }], ais: [{}] });
  const advanced = [];
  for (let i = 0; i < ticks; i++) advanced.push(session.doGameTurn());
  const events = session.drainEvents();
  const snapshot = session.refreshSnapshot();
  const rows = [];
  for (let i = 0; i < snapshot.count; i++)
    rows.push({ id: snapshot.id[i], kind: snapshot.kind[i], owner: snapshot.owner[i],
                x: snapshot.x[i], y: snapshot.y[i], z: snapshot.z[i] });
  // The debug calls come after the rows were copied: each call may grow memory.
  const debug = rows.map((row) => session.debugObject(row.id));
  const result = {
    advanced, rows, debug, tick: session.currentTick(), hash: session.getHash(),
    players: session.staticData.players, map: session.staticData.map,
    spawned: events.filter((e) => e.type === 4).map((e) => e.objectId), missing: session.debugObject(999999),
  };
  // The frame loop's entry: the first frame starts the count, a later one runs what is due.
  const firstFrame = session.runFrame(0);
  const laterFrame = session.runFrame(1000);
  result.frames = [firstFrame.ticksRun, laterFrame.ticksRun > 0, session.currentTick() === ticks + laterFrame.ticksRun];
  session.dispose();
  let disposedError = null;
  try { session.getHash(); } catch (e) { disposedError = e.message; }
  let badMap = null;
  try { M.MatchSession.start(engine, 'nowhere.map', { players: [{ name: 'P' }], ais: [] }); } catch (e) { badMap = e.message; }
  return { ...result, disposedError, badMap };
})`;

test('Chromium: a match through the door; the snapshot holds the positions the engine reports', async () => {
  const work = tempDir('kestrum-match-door-');
  const game = join(work, 'game');
  tool('kestrum-gamegen', game);
  const trace = tool('kestrum-match', game, 'kduel.map', '--ticks', String(TICKS), '--hash-every', String(TICKS));

  const names = readdirSync(game).filter((name) => statSync(join(game, name)).isFile());
  const served = { '/match.html': '<!doctype html><title>match</title><body></body>' };
  for (const name of names) served[`/game/${name}`] = readFileSync(join(game, name));
  assert.ok(existsSync(join(frontendDist, 'kestrum_engine.mjs')), `missing ${frontendDist}: build the front end first`);
  const server = await serveStatic(frontendDist, served);
  const context = await launchChromium();
  try {
    const { page, console } = await openPage(context, `${server.url}/match.html`);
    await page.addScriptTag({ content: await matchBundle() });
    const r = await page.evaluate(
      `${PLAY}(${JSON.stringify({ files: names, engineFiles: ENGINE_FILES, ticks: TICKS })})`,
    );
    assert.ok(!console.some((l) => l.startsWith('pageerror')), console.join('\n'));
    assert.equal(r.error, undefined, JSON.stringify(r.error));

    assert.deepEqual(r.advanced, Array(TICKS).fill(true));
    assert.equal(r.tick, TICKS);
    // The same match as the runner's: the hash after TICKS ticks is its final line.
    const final = trace.trimEnd().split('\n').at(-1);
    assert.equal(final, `final ${TICKS} 0x${(r.hash >>> 0).toString(16).padStart(8, '0')}`);

    assert.ok(r.rows.length > 0, 'the match has objects');
    for (const [i, row] of r.rows.entries()) {
      const d = r.debug[i];
      assert.ok(d, `object ${row.id} is in the world`);
      assert.deepEqual([row.id, row.kind, row.x, row.y, row.z], [d.id, d.kind, d.x, d.y, d.z], `object ${row.id}`);
    }
    assert.equal(r.missing, null);
    assert.deepEqual(r.frames, [0, true, true]);
    // Every object's spawn reached the page as an event (ObjectSpawn is type 4),
    // those of the map's objects and starting units included.
    const spawned = new Set(r.spawned);
    for (const row of r.rows) assert.ok(spawned.has(row.id), `spawn event of object ${row.id}`);
    // Players in list order, the local human first, the neutral player last.
    assert.equal(r.players[0].name, 'Player');
    assert.equal(r.players[0].isLocal, true);
    assert.equal(r.players.at(-1).isNeutral, true);
    assert.ok(r.map.width > 0 && r.map.height > 0);
    assert.equal(r.disposedError, 'The match session has been disposed');
    assert.equal(r.badMap, 'Map "nowhere.map" not found in imported game resources');
  } finally {
    await context.close();
    await server.close();
  }
});
