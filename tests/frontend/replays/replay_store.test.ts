import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ReplayFormatError } from '../../../frontend/engine/engine_module';
import {
  ReplayExistsError,
  ReplayManager,
  ReplayNotInitializedError,
  ReplayStorageError,
  ReplayStorageFileSystem,
  ReplayStorageMemStorage,
  engineReplayCodec,
  replayJson,
  type ReplayListEntry,
  type ReplayStorage,
} from '../../../frontend/frame/replays';
import { FileNotFoundError, StorageQuotaError } from '../../../frontend/frame/storage/errors';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { MemoryStorage, type MemoryStorageOptions } from '../fakes/memory_storage';
import { nodeEngine } from '../frame/engine_node';

// A version-1 replay file written from the documented layout, so the store is
// tested against the engine's reader with bytes it did not write itself.
function replayText(name: string, timestamp = 1000, gameId = 'g1'): string {
  const bytes: number[] = [];
  const u8 = (v: number) => bytes.push(v & 0xff);
  const u16 = (v: number) => (u8(v), u8(v >> 8));
  const u32 = (v: number) => (u16(v & 0xffff), u16(v >>> 16));
  const str = (s: string) => {
    const data = new TextEncoder().encode(s);
    u16(data.length);
    bytes.push(...data);
  };
  u32(0x52324152);
  u16(1);
  str('0.1.0');
  str('mod');
  str(gameId);
  u32(1700000000);
  u32(600);
  const f64 = new Uint8Array(new Float64Array([timestamp]).buffer);
  bytes.push(...f64);
  str('{}');
  str(name);
  u32(0);
  u32(0);
  u32(1);
  u32(300);
  u32(0xcafe);
  return Buffer.from(bytes).toString('base64');
}

function replay(name: string, timestamp: number) {
  return { name, timestamp, serialize: () => replayText(name, timestamp) };
}

function counter(): () => string {
  let n = 0;
  return () => `id-${++n}`;
}

function manager(storage: ReplayStorage): ReplayManager {
  return new ReplayManager(storage, engineReplayCodec(nodeEngine()), { newId: counter() });
}

function captureLog() {
  const lines: string[] = [];
  return {
    lines,
    log: {
      info: (...p: unknown[]) => lines.push(p.join(' ')),
      error: (...p: unknown[]) => lines.push(`ERROR ${p.join(' ')}`),
    },
  };
}

function folder(options: MemoryStorageOptions = {}) {
  const storage = new MemoryStorage(options);
  storage.mkdir('replays');
  return { storage, dir: new RealFileSystemDir(storage.root) };
}

async function fileStorage(options: MemoryStorageOptions = {}) {
  const { storage, dir } = folder(options);
  const { lines, log } = captureLog();
  const sanitizeName = (name: string) => nodeEngine().sanitizeReplayName(name);
  return {
    storage,
    lines,
    backEnd: new ReplayStorageFileSystem(await dir.getDirectory('replays'), { log, newId: counter(), sanitizeName }),
  };
}

for (const kind of ['file system', 'memory'] as const) {
  test(`${kind}: the 51st unkept replay deletes the oldest unkept one; kept replays stay`, async () => {
    const backEnd = kind === 'memory' ? new ReplayStorageMemStorage() : (await fileStorage()).backEnd;
    const replays = manager(backEnd);
    const keptId = await replays.saveReplay(replay('Kept one', 0), true);
    for (let i = 1; i <= 50; i++) await replays.saveReplay(replay(`Game ${i}`, i), false);
    let list = await replays.loadList();
    assert.equal(list.filter((e) => !e.keep).length, 50);

    await replays.saveReplay(replay('Game 51', 51), false);
    list = await replays.loadList();
    assert.equal(list.length, 51);
    assert.equal(list.filter((e) => !e.keep).length, 50);
    assert.equal(list[0]?.name, 'Game 51');
    assert.ok(!list.some((e) => e.name === 'Game 1'), 'the oldest unkept replay is gone');
    assert.ok(list.some((e) => e.id === keptId));
    const oldest: ReplayListEntry = { id: 'x', name: 'Game 1', keep: false, timestamp: 1 };
    assert.equal(await backEnd.hasReplayData(oldest), false);
    await assert.rejects(
      replays.loadSerializedReplay(oldest),
      (e) => e instanceof FileNotFoundError && e.message === 'Replay file "Game 1" not found.',
    );
  });
}

test('names are sanitized on the way in; equal file names get a number', async () => {
  const { storage, backEnd } = await fileStorage();
  const replays = manager(backEnd);
  await replays.saveReplay(replay('Al/ice vs B:ob - Map?', 5), false);
  await replays.saveReplay(replay('Al/ice vs B:ob - Map?', 6), false);
  await replays.saveReplay(replay('Game (2)', 7), true);
  await replays.saveReplay(replay('Game (2)', 8), true);
  const names = (await replays.loadList()).map((e) => e.name);
  assert.deepEqual(names, ['Game (3)', 'Game (2)', 'Al_ice vs B_ob - Map_ (2)', 'Al_ice vs B_ob - Map_']);
  assert.ok(storage.has('replays/Unsaved_Al_ice vs B_ob - Map_ (2).ra2replay'));
  assert.ok(storage.has('replays/Game (3).ra2replay'));
  // The stored file carries the name it is listed under.
  const third = (await replays.loadList())[0]!;
  assert.equal((await replays.loadReplay(third)).header.name, 'Game (3)');
  await assert.rejects(replays.saveReplay(replay('', 1), false), ReplayNotInitializedError);
});

test('importing "my game.ra2replay" lists it as "my game", kept, dated by the file', async () => {
  const { storage, backEnd } = await fileStorage();
  const replays = manager(backEnd);
  const id = await replays.importReplay({
    name: 'my game.ra2replay',
    lastModified: 1234567,
    text: async () => replayText('recorded name'),
  });
  const [entry] = await replays.loadList();
  assert.deepEqual(entry, { id, name: 'my game', keep: true, timestamp: 1234567 });
  assert.ok(storage.has('replays/my game.ra2replay'));
  const loaded = await replays.loadReplay(entry);
  assert.equal(loaded.header.name, 'my game');
  assert.equal(loaded.header.timestamp, 1234567);
  assert.equal(loaded.header.gameId, 'g1');

  await replays.importReplay({ name: 'a|b.ra2replay', lastModified: 1, text: async () => replayText('x') });
  assert.ok(storage.has('replays/a_b.ra2replay'));
  // Names beyond ASCII cross the door and come back as they were.
  const cafe = await replays.importReplay({
    name: 'Café 東京.ra2replay',
    lastModified: 2,
    text: async () => replayText('x'),
  });
  const cafeEntry = (await replays.loadList()).find((e) => e.id === cafe)!;
  assert.equal(cafeEntry.name, 'Café 東京');
  assert.equal((await replays.loadReplay(cafeEntry)).header.name, 'Café 東京');
  await assert.rejects(
    replays.importReplay({ name: 'junk.ra2replay', lastModified: 1, text: async () => 'AAAAAAAA' }),
    (e) => e instanceof ReplayFormatError && e.message === 'Invalid replay file: bad magic',
  );
  assert.equal((await replays.loadList()).length, 3);
});

test('keepReplay renames to the sanitized name and refuses a name in use', async () => {
  const { storage, backEnd } = await fileStorage();
  const replays = manager(backEnd);
  const first = await replays.saveReplay(replay('First', 1), false);
  await replays.saveReplay(replay('Taken', 2), true);
  const kept = await replays.keepReplay(first, 'Best: game');
  assert.deepEqual(kept, { id: first, name: 'Best_ game', keep: true, timestamp: 1 });
  assert.ok(storage.has('replays/Best_ game.ra2replay'));
  assert.ok(!storage.has('replays/Unsaved_First.ra2replay'));
  await assert.rejects(
    replays.keepReplay(first, 'TAKEN'),
    (e) => e instanceof ReplayExistsError && e.message === 'A replay with name "TAKEN" already exists',
  );
  assert.equal((await replays.keepReplay(first, 'Best_ game')).name, 'Best_ game');

  await replays.deleteReplay(kept);
  assert.deepEqual(
    (await replays.loadList()).map((e) => e.name),
    ['Taken'],
  );
  assert.ok(!storage.has('replays/Best_ game.ra2replay'));
});

test('a corrupt _index.json is reported, deleted and rebuilt from the files', async () => {
  const { storage, backEnd, lines } = await fileStorage();
  storage.put('replays/Unsaved_Old game.ra2replay', replayText('Old game'));
  storage.put('replays/Saved game.ra2replay', replayText('Saved game'));
  storage.put('replays/notes.txt', 'not a replay');
  storage.put('replays/_index.json', '{"broken": ');
  const list = await backEnd.getManifest();
  assert.deepEqual(
    list.map((e) => [e.name, e.keep]),
    [
      ['Saved game', true],
      ['Old game', false],
    ],
  );
  assert.match(lines[0] ?? '', /^ERROR \[ReplayStorage\] The replay index is corrupt and is rebuilt/);
  assert.deepEqual(lines.slice(1), [
    'Rebuilding replay index...',
    'Removed 0 orphaned entries from index',
    'Added 2 new entries to replay index',
    'Rebuild finished.',
  ]);
  assert.deepEqual(JSON.parse((await storage.text('replays/_index.json'))!), list);

  // A list that matches the files stands; an entry without its file goes.
  lines.length = 0;
  assert.deepEqual(await backEnd.getManifest(true), list);
  assert.deepEqual(lines, []);
  // (Files are written through the store: the folder's listing is cached.)
  await backEnd.saveManifest([list[0]!, { id: 'gone', name: 'Gone', keep: true, timestamp: 9 }]);
  await backEnd.saveReplayData({ id: 'n', name: 'New one', keep: true, timestamp: 0 }, replayText('New one'));
  const rebuilt = await backEnd.getManifest(true);
  assert.deepEqual(lines.slice(1, 3), ['Removed 1 orphaned entries from index', 'Added 2 new entries to replay index']);
  assert.deepEqual(
    rebuilt.map((e) => e.name),
    ['New one', 'Saved game', 'Old game'],
  );
});

test('a full storage passes through unchanged; other write failures are ReplayStorageError', async () => {
  const full = await fileStorage({ quotaBytes: 50 });
  await assert.rejects(
    manager(full.backEnd).saveReplay(replay('Big', 1), false),
    (e) => e instanceof StorageQuotaError && e.message === 'Storage quota exceeded',
  );
  assert.deepEqual(await full.backEnd.getManifest(), []);

  const memory = new ReplayStorageMemStorage({ quotaBytes: 50 });
  await assert.rejects(manager(memory).saveReplay(replay('Big', 1), false), StorageQuotaError);

  const failing = await fileStorage({ failAt: { write: 1 } });
  await assert.rejects(
    manager(failing.backEnd).saveReplay(replay('Game', 1), true),
    (e) => e instanceof ReplayStorageError && /^Failed to save replay file "Game\.ra2replay" \(/.test(e.message),
  );
  const manifest = await fileStorage({ failAt: { write: 2 } });
  await assert.rejects(
    manager(manifest.backEnd).saveReplay(replay('Game', 1), true),
    (e) => e instanceof ReplayStorageError && /^Failed to save manifest \(/.test(e.message),
  );
});

test('replay JSON keeps data only: no empty members, no code, byte arrays as numbers, cycles cut', () => {
  const options: Record<string, unknown> = {
    map: 'Dry Heat',
    none: undefined,
    nothing: null,
    onStart: () => 1,
    bytes: new Uint8Array([1, 2]),
    list: [1, undefined, 'x'],
  };
  options.self = options;
  options.nested = { parent: options, value: 3 };
  assert.equal(replayJson(options), '{"map":"Dry Heat","bytes":[1,2],"list":[1,null,"x"],"nested":{"value":3}}');
});

test('saves started side by side all reach the list', async () => {
  const replays = manager(new ReplayStorageMemStorage());
  const ids = await Promise.all([1, 2, 3].map((i) => replays.saveReplay(replay(`Game ${i}`, i), false)));
  assert.deepEqual((await replays.loadList()).map((e) => e.id).sort(), ids.sort());
});
