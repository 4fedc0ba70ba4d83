// The engine mounting an imported game from page storage: the engine module
// (built for Node) over PageStorageDirectory over the in-memory handle API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PageStorageDirectory, engineDirectoryAdapter } from '../../../frontend/frame/storage/page_storage_directory';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { FileNotFoundError, IOError } from '../../../frontend/frame/storage/errors';
import { MemoryStorage } from '../fakes/memory_storage';
import { nodeEngine, nodeEngineModule } from '../frame/engine_node';

// A MIX archive with no entries (newer layout: flags 0, count 0, size 0).
const EMPTY_MIX = new Uint8Array(10);
const ROOT_SKIP = ['mods', 'maps', 'cache', 'replays', 'music', 'Taunts'];

function importedGame(): MemoryStorage {
  const storage = new MemoryStorage({ order: 'reverse' });
  storage.put('RA2.MIX', EMPTY_MIX);
  storage.put('language.mix', EMPTY_MIX);
  storage.put('multi.mix.part000', EMPTY_MIX.subarray(0, 6));
  storage.put('multi.mix.part001', EMPTY_MIX.subarray(6));
  storage.put('expand01.mix', EMPTY_MIX);
  storage.put('rules.ini', '[General]\nName=loose\n');
  storage.put('mods/m/expand02.mix', EMPTY_MIX);
  storage.put('music/a.mp3', 'mp3');
  return storage;
}

async function mount(storage: MemoryStorage, packed = true) {
  const dir = await PageStorageDirectory.open(new RealFileSystemDir(storage.root), {
    skipFolders: ROOT_SKIP,
    handOver: true,
  });
  await dir.load(dir.listFiles().map((f) => f.path));
  const adapter = engineDirectoryAdapter(dir);
  let listings = 0;
  const counted = packed
    ? { ...adapter, listFilesPacked: () => (listings++, adapter.listFilesPacked!()) }
    : { ...adapter, listFilesPacked: undefined, listFiles: () => (listings++, adapter.listFiles()) };
  const archives = nodeEngine().mountImportedGameFromPageStorage(counted, 'ra2');
  return { dir, archives, listings };
}

test('the engine mounts an imported game from page storage', async () => {
  const { dir, archives, listings } = await mount(importedGame());
  // Loose files over patches over the base archives, in mount order; a
  // large file's parts are one archive; the mods folder is not the game's.
  assert.deepEqual(archives, ['mem.archive', 'expand01.mix', 'language.mix', 'ra2.mix', 'multi.mix']);
  assert.deepEqual(nodeEngine().resolveMountedFile('RULES.INI'), { found: true, archive: 'mem.archive', shadowed: [] });
  // Many names in one call answer as one call per name does, unsafe names included.
  const names = ['RULES.INI', 'nothing.shp', '../up.ini', 'a"quote\\.ini', ''];
  assert.deepEqual(
    nodeEngine().resolveMountedFiles(names),
    names.map((n) => nodeEngine().resolveMountedFile(n)),
  );
  assert.equal(listings, 1, 'the storage is listed once, in one packed buffer');
  // An adapter without the packed listing is listed file by file, to the same mount.
  assert.deepEqual((await mount(importedGame(), false)).archives, archives);
  // Archives stay in the page's buffers, read by range (4 mounted x 10 bytes);
  // the loose INI the engine copied whole was handed over, not kept twice.
  assert.equal(dir.heldBytes(), 40);
});

test('a missing required archive fails the mount with the engine message, as a FileNotFoundError', async () => {
  const without = new MemoryStorage();
  without.put('ra2.mix', EMPTY_MIX);
  without.put('multi.mix', EMPTY_MIX);
  const message = 'Required archive "language.mix" not found in imported storage or mounted archives.';
  await assert.rejects(
    mount(without),
    (error: unknown) => error instanceof FileNotFoundError && error.message === message,
  );
  // What the binding itself answers: the door's failure envelope.
  const dir = await PageStorageDirectory.open(new RealFileSystemDir(without.root), { skipFolders: ROOT_SKIP });
  await dir.load(dir.listFiles().map((f) => f.path));
  assert.deepEqual(nodeEngineModule().mountImportedGameFromPageStorage(engineDirectoryAdapter(dir), 'ra2'), {
    ok: false,
    error: { name: 'FileNotFoundError', message },
  });
});

test('a file the page did not load fails as an input/output error, not a crash', async () => {
  const dir = await PageStorageDirectory.open(new RealFileSystemDir(importedGame().root), { skipFolders: ROOT_SKIP });
  assert.throws(
    () => nodeEngine().mountImportedGameFromPageStorage(engineDirectoryAdapter(dir), 'ra2'),
    (error: unknown) =>
      error instanceof IOError && /was not loaded from storage before it was read/.test(error.message),
  );
});
