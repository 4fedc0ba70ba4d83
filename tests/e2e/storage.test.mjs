// Page storage in the real web views: the desktop host's WebKit under Xvfb
// and headless Chromium. The storage modules are bundled for the test and run
// in the page; the facts checked are the ones only a real engine can show:
// files survive a restart of the program (or browser) with the same data
// folder, the error mapping matches what the engine throws, and the older
// storage kinds work on the real IndexedDB and Cache API and migrate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, tempDir, repoRoot } from './lib/harness.mjs';
import { CHROMIUM, inChromium, pageScript, serve } from './lib/storage_page.mjs';

const WRITE = `
  const opened = await S.openPageStorage(env);
  await opened.dir.writeFile(pattern(3 << 20), 'Persist/Check.MIX');
  await opened.dir.writeFile(new Blob(['kept across restarts']), 'persist/note.ini');
  return { kind: opened.kind, logs, sum: await sum(new Blob([pattern(3 << 20)])) };`;

const READ = `
  const opened = await S.openPageStorage(env);
  const file = await opened.dir.getRawFile('PERSIST/check.mix');
  return {
    kind: opened.kind, logs, name: file.name, size: file.size, sum: await sum(file),
    note: await (await opened.dir.getRawFile('persist/NOTE.INI')).text(),
    files: (await opened.dir.getEntriesRecursive()).sort(),
  };`;

// What the real engine throws, seen through RealFileSystemDir.
const FACTS = `
  const opened = await S.openPageStorage(env);
  const dir = opened.dir;
  const caught = async (p) => { try { await p; return 'no error'; } catch (e) { return e.name + ': ' + e.message; } };
  await dir.writeFile(new Blob(['a']), 'mods/m/rules.ini');
  await dir.writeFile(new Blob(['p0']), 'big.mix.part000');
  await dir.writeFile(new Blob(['p1']), 'big.mix.PART001');
  const raw = opened.root;
  return {
    nonEmpty: await caught(dir.deleteDirectory('MODS')),
    missingDir: await caught(dir.deleteDirectory('nothing')),
    missingFile: await caught(dir.getRawFile('mods/m/art.ini')),
    badName: S.mapStorageError(await raw.getFileHandle('a/b', { create: true }).catch((e) => e), 'x').name,
    notFound: S.mapStorageError(await raw.getFileHandle('gone').catch((e) => e), 'x').name,
    joined: await (await dir.getRawFile('BIG.MIX')).text(),
    rulesCase: await (await dir.getRawFile('Mods/M/RULES.INI')).text(),
    recursiveDelete: await caught(dir.deleteDirectory('mods', true)),
    left: (await dir.getEntries()).sort(),
  };`;

// The older kinds on the real IndexedDB and Cache API, then the migration.
const MIGRATE = `
  const only = (name) => ({ ...env, kinds: env.kinds.filter((k) => k.name === name) });
  const cache = await S.openStorage(['fallback'], only('cache'));
  await cache.dir.writeFile(new Blob(['cached']), 'Sub Folder/one.ini');
  const cacheRead = await (await cache.dir.getRawFile('sub folder/ONE.INI')).text();
  const cacheList = await cache.dir.getEntriesRecursive();
  await cache.dir.deleteDirectory('sub folder', true);
  const cacheAfter = await cache.dir.getEntries();

  const db = await S.openStorage(['fallback'], only('indexeddb'));
  await db.dir.writeFile(new Blob(['retail']), 'ra2.mix');
  await db.dir.writeFile(pattern(1 << 20), 'Maps/My\\u200fMap.map');
  await db.dir.writeFile(new Blob(['download']), 'cache/x.zip');
  await db.dir.getOrCreateDirectory('replays');
  const dbNonEmpty = await db.dir.deleteDirectory('maps').then(() => 'no error', (e) => e.message);
  localStorage.setItem('_r_last_gpu', 'high');

  const progress = [];
  const opened = await S.openPageStorage(env, (key, path) => progress.push(key + ' ' + path));
  const dbs = indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : null;
  return {
    cacheKind: cache.kind, cacheRead, cacheList, cacheAfter, dbKind: db.kind, dbNonEmpty,
    kind: opened.kind, logs, progress: progress.sort(),
    files: (await opened.dir.getEntriesRecursive()).sort(),
    map: await sum(await opened.dir.getRawFile('maps/mymap.map')), mapWant: await sum(new Blob([pattern(1 << 20)])),
    dbs, cacheGone: !(await caches.has('sandboxed-fs')),
    pending: localStorage.getItem('_storage_migration_pending'),
  };`;

// The engine module in the page mounts game files written to page storage.
const MOUNT = `
  const opened = await S.openPageStorage(env);
  const emptyMix = new Uint8Array(10);
  await opened.dir.writeFile(emptyMix, 'RA2.MIX');
  await opened.dir.writeFile(emptyMix, 'language.mix');
  await opened.dir.writeFile(emptyMix.subarray(0, 6), 'multi.mix.part000');
  await opened.dir.writeFile(emptyMix.subarray(6), 'multi.mix.part001');
  await opened.dir.writeFile(new Blob(['[General]\\nName=loose\\n']), 'rules.ini');
  await opened.dir.writeFile(emptyMix, 'mods/m/expand02.mix');
  const root = await S.PageStorageDirectory.open(opened.dir, { skipFolders: ['mods', 'maps', 'cache', 'replays', 'music', 'Taunts'], handOver: true });
  await root.load(root.listFiles().map((f) => f.path));
  const url = new URL('/kestrum_engine.mjs', location.href).href;
  const engine = await (await import(url)).default({ locateFile: (p) => new URL(p, url).href });
  if (!engine.mountImportedGameFromPageStorage) return { missing: true };
  const result = engine.mountImportedGameFromPageStorage(S.engineDirectoryAdapter(root), 'ra2');
  return { result, resolved: engine.resolveMountedFile('RULES.INI'), held: root.heldBytes(), listed: root.listFiles() };`;

// A database whose root folder record is gone: deleted, the game-resource
// choice forgotten, the page reloaded, the next kind used.
const DAMAGED = `
  await new Promise((resolve, reject) => {
    const open = indexedDB.open('fileSystem', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('entries', { autoIncrement: true });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('entries', 'readwrite');
      tx.objectStore('entries').put(new Map([['ra2.mix', [3, true]]]), 2);
      tx.oncomplete = () => { db.close(); resolve(); };
    };
  });
  localStorage.setItem('_r_gameRes', 'desktop');
  let reloads = 0;
  env.reload = () => { reloads += 1; };
  const opened = await S.openStorage(['fallback'], { ...env, kinds: env.kinds.filter((k) => k.name !== 'native') });
  const dbs = indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : null;
  return { kind: opened.kind, reloads, gameRes: localStorage.getItem('_r_gameRes'), dbs, logs };`;

function checkDamaged(d) {
  assert.equal(d.kind, 'cache', d.logs.join('\n'));
  assert.equal(d.reloads, 1);
  assert.equal(d.gameRes, null);
  if (d.dbs) assert.ok(!d.dbs.includes('fileSystem'), String(d.dbs));
  assert.ok(
    d.logs.includes('warn: The storage database is damaged; deleting it and reloading the page.'),
    d.logs.join('\n'),
  );
}

function checkRestart(first, second) {
  assert.equal(first.kind, 'native');
  assert.deepEqual(first.logs, [
    'Loading storage adapter "native"...',
    'Storage adapter "native" loaded successfully.',
  ]);
  assert.equal(second.kind, 'native');
  assert.equal(second.name, 'Check.MIX'); // the stored spelling
  assert.equal(second.size, 3 << 20);
  assert.equal(second.sum, first.sum);
  assert.equal(second.note, 'kept across restarts');
  assert.deepEqual(second.files, ['Persist/Check.MIX', 'Persist/note.ini']); // one folder, found in any case
}

function checkFacts(facts) {
  assert.deepEqual(facts, {
    nonEmpty: "IOError: Can't delete non-empty directory when recursive = false",
    missingDir: 'FileNotFoundError: Directory "nothing" not found in directory "/"',
    missingFile: 'FileNotFoundError: File "art.ini" not found in directory "mods/m"',
    badName: 'NameNotAllowedError',
    notFound: 'FileNotFoundError',
    joined: 'p0p1',
    rulesCase: 'a',
    recursiveDelete: 'no error',
    left: ['big.mix.PART001', 'big.mix.part000'],
  });
}

function checkMigration(m) {
  assert.equal(m.cacheKind, 'cache');
  assert.equal(m.cacheRead, 'cached');
  assert.deepEqual(m.cacheList, ['Sub Folder/one.ini']);
  assert.deepEqual(m.cacheAfter, []);
  assert.equal(m.dbKind, 'indexeddb');
  assert.equal(m.dbNonEmpty, "Can't delete non-empty directory when recursive = false");
  assert.equal(m.kind, 'native', m.logs.join('\n'));
  assert.deepEqual(m.files, ['Maps/MyMap.map', 'ra2.mix']);
  assert.ok(m.progress.includes('TS:storage_migrating_file Maps/MyMap.map'), m.progress.join('\n'));
  assert.ok(m.progress.includes('TS:storage_migrating_file replays'));
  assert.equal(m.map, m.mapWant);
  if (m.dbs) assert.ok(!m.dbs.includes('fileSystem'), String(m.dbs));
  assert.equal(m.cacheGone, true);
  assert.equal(m.pending, null);
}

test('desktop host: page storage is native and survives a restart of the program', async () => {
  const home = tempDir();
  const first = await runHost({ dataHome: home, script: await pageScript(WRITE) });
  assert.equal(first.code, 0, first.stderr);
  const second = await runHost({ dataHome: home, script: await pageScript(READ) });
  assert.equal(second.code, 0, second.stderr);
  checkRestart(first.result, second.result);
  // The web view keeps it in the program's own data folder.
  assert.ok(statSync(join(first.appData, 'webview', 'data')).isDirectory());
});

test('desktop host: WebKit failures map to the storage errors', async () => {
  const run = await runHost({ script: await pageScript(FACTS) });
  assert.equal(run.code, 0, run.stderr);
  checkFacts(run.result);
});

test('desktop host: older storage kinds work, migrate into native storage, and a damaged database is reset', async () => {
  const run = await runHost({ script: await pageScript(MIGRATE) });
  assert.equal(run.code, 0, run.stderr);
  checkMigration(run.result);
  const damaged = await runHost({ script: await pageScript(DAMAGED) });
  assert.equal(damaged.code, 0, damaged.stderr);
  checkDamaged(damaged.result);
});

// The bindings answer with the door's envelope ({ok, value} or {ok, error}).
function checkMount(mounted) {
  assert.ok(!mounted.missing, 'the engine module has no page storage bindings; rebuild it');
  assert.deepEqual(mounted.result, { ok: true, value: ['mem.archive', 'language.mix', 'ra2.mix', 'multi.mix'] });
  assert.deepEqual(mounted.resolved, { ok: true, value: { found: true, archive: 'mem.archive', shadowed: [] } });
  // Parts written from views of one buffer hold the views' bytes only.
  assert.deepEqual(
    mounted.listed.find((f) => f.path === 'multi.mix'),
    { path: 'multi.mix', size: 10 },
  );
  // The three archives stay in the page's buffers (read by range); the loose
  // rules.ini the engine copied whole was handed over.
  assert.equal(mounted.held, 30);
}

test('desktop host: the engine module mounts an imported game from page storage', async () => {
  const run = await runHost({ script: await pageScript(MOUNT) });
  assert.equal(run.code, 0, run.stderr);
  checkMount(run.result);
});

const haveChromium = existsSync(CHROMIUM);
const frontendDist = process.env.KESTRUM_FRONTEND_DIST ?? join(repoRoot, 'build', 'frontend-dist');

test(
  'Chromium: page storage survives a restart of the browser',
  { skip: !haveChromium && `no ${CHROMIUM}` },
  async () => {
    const server = await serve();
    try {
      const profile = tempDir('kestrum-chromium-');
      const first = await inChromium(profile, server, await pageScript(WRITE));
      const second = await inChromium(profile, server, await pageScript(READ));
      checkRestart(first, second);
    } finally {
      server.close();
    }
  },
);

test(
  'Chromium: failures map to the storage errors; older kinds migrate; a damaged database is reset',
  { skip: !haveChromium && `no ${CHROMIUM}` },
  async () => {
    const server = await serve();
    try {
      checkFacts(await inChromium(tempDir('kestrum-chromium-'), server, await pageScript(FACTS)));
      checkMigration(await inChromium(tempDir('kestrum-chromium-'), server, await pageScript(MIGRATE)));
      checkDamaged(await inChromium(tempDir('kestrum-chromium-'), server, await pageScript(DAMAGED)));
    } finally {
      server.close();
    }
  },
);

test(
  'Chromium: the engine module mounts an imported game from page storage',
  { skip: !haveChromium && `no ${CHROMIUM}` },
  async () => {
    assert.ok(existsSync(join(frontendDist, 'kestrum_engine.mjs')), `no engine module in ${frontendDist}`);
    const server = await serve(frontendDist);
    try {
      checkMount(await inChromium(tempDir('kestrum-chromium-'), server, await pageScript(MOUNT)));
    } finally {
      server.close();
    }
  },
);
