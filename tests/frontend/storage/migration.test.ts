import { test } from 'node:test';
import assert from 'node:assert/strict';
import { estimateAllowsMigration, openPageStorage } from '../../../frontend/frame/storage/migration';
import { MemoryStorage } from '../fakes/memory_storage';
import { memoryKind, testEnvironment } from './storage_env';

const OLD_INSTALL = { _r_last_gpu: 'high' };

function oldFallback(): MemoryStorage {
  const db = new MemoryStorage();
  db.put('ra2.mix', 'retail');
  db.put('Maps/My\u200fMap.map', 'map');
  db.put('mods/m1/rules.ini', 'mod rules');
  db.put('cache/download.zip', 'throwaway');
  db.mkdir('replays');
  return db;
}

test('an older installation is copied into native storage and the old storages deleted', async () => {
  const native = new MemoryStorage();
  const dbKind = memoryKind('indexeddb', oldFallback());
  const cacheKind = memoryKind('cache', new MemoryStorage());
  const { env, values } = testEnvironment([memoryKind('native', native), dbKind, cacheKind], OLD_INSTALL, {
    usage: 100,
    quota: 1 << 30,
  });
  const progress: string[] = [];
  let pendingDuringCopy: string | undefined;
  const opened = await openPageStorage(env, (key, path) => {
    pendingDuringCopy ??= values.get('_storage_migration_pending');
    progress.push(`${key} ${path}`);
  });
  assert.equal(opened.kind, 'native');
  assert.deepEqual(native.paths(), [
    'Maps/',
    'Maps/MyMap.map',
    'mods/',
    'mods/m1/',
    'mods/m1/rules.ini',
    'ra2.mix',
    'replays/',
  ]);
  assert.equal(await native.text('mods/m1/rules.ini'), 'mod rules');
  assert.equal(await opened.dir.getRawFile('maps/mymap.MAP').then((f) => f.text()), 'map');
  assert.ok(progress.includes('TS:storage_migrating_file Maps/MyMap.map'));
  assert.equal(pendingDuringCopy, '1');
  assert.equal(values.has('_storage_migration_pending'), false);
  assert.deepEqual([dbKind.destroyed, cacheKind.destroyed], [1, 1]);
});

test('an interrupted migration is redone from an emptied native storage', async () => {
  const native = new MemoryStorage();
  native.put('ra2.mix', 'half cop');
  native.put('stale-only-in-native.ini', 'x');
  const { env, values } = testEnvironment([memoryKind('native', native), memoryKind('indexeddb', oldFallback())], {
    ...OLD_INSTALL,
    _storage_migration_pending: '1',
  });
  const opened = await openPageStorage(env);
  assert.equal(opened.kind, 'native');
  assert.equal(native.has('stale-only-in-native.ini'), false);
  assert.equal(await native.text('ra2.mix'), 'retail');
  assert.equal(values.has('_storage_migration_pending'), false);
});

test('no migration when native storage has content or no older version ran', async () => {
  const withContent = new MemoryStorage();
  withContent.put('keyboard.ini', 'mine');
  const a = testEnvironment([memoryKind('native', withContent), memoryKind('indexeddb', oldFallback())], OLD_INSTALL);
  assert.equal((await openPageStorage(a.env)).kind, 'native');
  assert.ok(a.logs.includes('info: Native storage appears to have content. Migration not attempted.'));
  assert.deepEqual(withContent.paths(), ['keyboard.ini']);

  const db = memoryKind('indexeddb', oldFallback());
  const b = testEnvironment([memoryKind('native', new MemoryStorage()), db], {});
  assert.equal((await openPageStorage(b.env)).kind, 'native');
  assert.equal(db.destroyed, 0);
  assert.ok(!b.logs.includes('info: Loading storage adapter "indexeddb"...'));
});

test('the space estimate: the usage must fit twice into the quota less 5 MiB', async () => {
  const MiB = 1024 * 1024;
  const table: [{ usage?: number; quota?: number } | undefined, boolean][] = [
    [{ usage: 50 * MiB, quota: 105 * MiB }, true],
    [{ usage: 50 * MiB + 1, quota: 105 * MiB }, false],
    [{ usage: 0, quota: 4 * MiB }, false],
    [{ quota: 100 }, true],
    [undefined, true],
  ];
  for (const [estimate, allowed] of table)
    assert.equal(estimateAllowsMigration(estimate), allowed, JSON.stringify(estimate));

  const native = new MemoryStorage();
  const fallback = oldFallback();
  const { env, logs } = testEnvironment(
    [memoryKind('native', native), memoryKind('indexeddb', fallback)],
    OLD_INSTALL,
    { usage: 60 * MiB, quota: 105 * MiB },
  );
  const opened = await openPageStorage(env);
  assert.equal(opened.kind, 'indexeddb');
  assert.equal(opened.root, fallback.root);
  assert.ok(logs.includes('warn: Migration to native storage skipped due to insufficient space estimate.'));
  assert.deepEqual(native.paths(), []);
  assert.ok(fallback.has('cache/download.zip'), 'nothing is deleted when the migration is skipped');
});

test('a failed copy empties native storage and keeps the older storage', async () => {
  const native = new MemoryStorage({ failAt: { write: 2 } });
  const dbKind = memoryKind('indexeddb', oldFallback());
  const { env, values, logs } = testEnvironment([memoryKind('native', native), dbKind], OLD_INSTALL);
  const opened = await openPageStorage(env);
  assert.equal(opened.kind, 'indexeddb');
  assert.deepEqual(native.paths(), []);
  assert.equal(dbKind.destroyed, 0);
  assert.equal(values.has('_storage_migration_pending'), false);
  assert.ok(logs.includes('error: Migration to native storage failed.'));
  assert.equal(await opened.dir.getRawFile('RA2.MIX').then((f) => f.text()), 'retail');
});

test('with no older storage to copy from, native storage is used', async () => {
  const { env, logs } = testEnvironment(
    [memoryKind('native', new MemoryStorage()), memoryKind('indexeddb'), memoryKind('cache')],
    OLD_INSTALL,
  );
  assert.equal((await openPageStorage(env)).kind, 'native');
  assert.ok(logs.includes('warn: No older storage could be opened; migration skipped.'));
});
