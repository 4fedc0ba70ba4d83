import { test } from 'node:test';
import assert from 'node:assert/strict';
import { candidateKinds, openStorage, type StorageRequest } from '../../../frontend/frame/storage/open_storage';
import { NoStorageError } from '../../../frontend/frame/storage/errors';
import { MemoryStorage } from '../fakes/memory_storage';
import { memoryKind, testEnvironment } from './storage_env';

test('candidate kinds follow the request and what is available', () => {
  const table: { request: StorageRequest[]; native: boolean; want: string[] }[] = [
    { request: ['native'], native: true, want: ['native'] },
    { request: ['native'], native: false, want: ['indexeddb', 'cache'] },
    { request: ['native', 'fallback'], native: true, want: ['native', 'indexeddb', 'cache'] },
    { request: ['fallback'], native: true, want: ['indexeddb', 'cache'] },
    { request: ['fallback', 'native'], native: true, want: ['indexeddb', 'cache', 'native'] },
  ];
  for (const { request, native, want } of table) {
    const { env } = testEnvironment([
      memoryKind('native', native ? new MemoryStorage() : undefined),
      memoryKind('indexeddb', new MemoryStorage()),
      memoryKind('cache', new MemoryStorage()),
    ]);
    assert.deepEqual(
      candidateKinds(request, env).map((k) => k.name),
      want,
      JSON.stringify({ request, native }),
    );
  }
  const { env } = testEnvironment([
    memoryKind('native'),
    memoryKind('indexeddb'),
    memoryKind('cache', new MemoryStorage()),
  ]);
  assert.deepEqual(
    candidateKinds(['native'], env).map((k) => k.name),
    ['cache'],
  );
});

test('the first kind that passes the browser check is used, and the check leaves nothing', async () => {
  const native = new MemoryStorage();
  const { env, logs } = testEnvironment([memoryKind('native', native), memoryKind('indexeddb', new MemoryStorage())]);
  const opened = await openStorage(['native', 'fallback'], env);
  assert.equal(opened.kind, 'native');
  assert.equal(opened.root, native.root);
  assert.deepEqual(native.paths(), []);
  assert.deepEqual(logs, [
    'info: Loading storage adapter "native"...',
    'info: Storage adapter "native" loaded successfully.',
  ]);
  await opened.dir.writeFile(new Blob(['x']), 'a.ini');
  assert.deepEqual(native.paths(), ['a.ini']);
});

test('a full storage, one without writable streams, or one that cannot open is passed over', async () => {
  const broken = [
    { what: 'quota', native: memoryKind('native', new MemoryStorage({ quotaBytes: 0 })) },
    { what: 'no createWritable', native: memoryKind('native', new MemoryStorage({ createWritable: false })) },
    {
      what: 'open fails',
      native: memoryKind('native', new MemoryStorage(), new DOMException('denied', 'SecurityError')),
    },
  ];
  for (const { what, native } of broken) {
    const fallback = new MemoryStorage();
    const { env, logs } = testEnvironment([native, memoryKind('indexeddb', fallback)]);
    const opened = await openStorage(['native', 'fallback'], env);
    assert.equal(opened.kind, 'indexeddb', what);
    assert.deepEqual(native.storage!.paths(), [], what);
    assert.ok(logs.includes('warn: Storage adapter "native" could not be used.'), what);
    assert.equal(logs.at(-1), 'info: Storage adapter "indexeddb" loaded successfully.', what);
  }
});

test('other problems of the check are only logged', async () => {
  const native = new MemoryStorage();
  native.failNext('remove', new DOMException('x', 'UnknownError'));
  const { env, logs } = testEnvironment([memoryKind('native', native)]);
  assert.equal((await openStorage(['native'], env)).kind, 'native');
  assert.ok(logs.includes('warn: Browser check of storage adapter "native" failed.'));
});

test('a damaged database is deleted, the game-resource choice forgotten and the page reloaded', async () => {
  const db = new MemoryStorage();
  db.failNext('getFileHandle', new DOMException('gone', 'NotFoundError'));
  const dbKind = memoryKind('indexeddb', db);
  const { env, values, reloads } = testEnvironment(
    [memoryKind('native'), dbKind, memoryKind('cache', new MemoryStorage())],
    { _r_gameRes: 'desktop', _r_opts_v3: 'kept' },
  );
  const opened = await openStorage(['native'], env);
  assert.equal(dbKind.destroyed, 1);
  assert.equal(values.has('_r_gameRes'), false);
  assert.equal(values.get('_r_opts_v3'), 'kept');
  assert.equal(reloads(), 1);
  assert.equal(opened.kind, 'cache');
});

test('no kind opens: NoStorageError', async () => {
  const { env } = testEnvironment([
    memoryKind('native', new MemoryStorage({ quotaBytes: 0 })),
    memoryKind('indexeddb'),
    memoryKind('cache'),
  ]);
  await assert.rejects(
    openStorage(['native', 'fallback'], env),
    (e) => e instanceof NoStorageError && e.message === 'No available/functional FS adapters found.',
  );
});
