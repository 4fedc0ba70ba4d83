// The engine mounting an imported game from page storage: the engine module
// (built for Node) over PageStorageDirectory over the in-memory handle API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { PageStorageDirectory, engineDirectoryAdapter, type PageStorageEngineBindings } from '../../../frontend/frame/storage/page_storage_directory';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { MemoryStorage } from '../fakes/memory_storage';

// KESTRUM_ENGINE_NODE points at another build of the module.
const modulePath =
  process.env['KESTRUM_ENGINE_NODE'] ?? join(process.env.KESTRUM_ROOT ?? '.', 'build', 'wasm', 'kestrum_engine_node.cjs');
let engine: Partial<PageStorageEngineBindings> | undefined;
if (existsSync(modulePath)) engine = (createRequire(import.meta.url)(modulePath) as () => Partial<PageStorageEngineBindings>)();
const skip = !engine?.mountImportedGameFromPageStorage && `no page storage bindings in ${modulePath}`;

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

async function mount(storage: MemoryStorage) {
  const dir = await PageStorageDirectory.open(new RealFileSystemDir(storage.root), { skipFolders: ROOT_SKIP, handOver: true });
  await dir.load(dir.listFiles().map((f) => f.path));
  const adapter = engineDirectoryAdapter(dir);
  let listings = 0;
  const counted = { ...adapter, listFiles: () => (listings++, adapter.listFiles()) };
  const result = engine!.mountImportedGameFromPageStorage!(counted, 'ra2');
  return { dir, result, listings };
}

test('the engine mounts an imported game from page storage', { skip }, async () => {
  const { dir, result, listings } = await mount(importedGame());
  assert.equal(result.ok, true, JSON.stringify(result.error));
  // Loose files over patches over the base archives, in mount order; a
  // large file's parts are one archive; the mods folder is not the game's.
  assert.deepEqual(result.archives, ['mem.archive', 'expand01.mix', 'language.mix', 'ra2.mix', 'multi.mix']);
  assert.deepEqual(engine!.resolveMountedFile!('RULES.INI'), { found: true, archive: 'mem.archive', shadowed: [] });
  assert.equal(listings, 1, 'the storage is listed once');
  assert.equal(dir.heldBytes(), 0, 'every file read was handed over, not kept twice');
});

test('a missing required archive fails the mount with the engine message', { skip }, async () => {
  const without = new MemoryStorage();
  without.put('ra2.mix', EMPTY_MIX);
  without.put('multi.mix', EMPTY_MIX);
  const failed = (await mount(without)).result;
  assert.equal(failed.ok, false);
  assert.deepEqual(failed.error, {
    name: 'FileNotFoundError',
    message: 'Required archive "language.mix" not found in imported storage or mounted archives.',
  });
});

test('a file the page did not load fails as an input/output error, not a crash', { skip }, async () => {
  const dir = await PageStorageDirectory.open(new RealFileSystemDir(importedGame().root), { skipFolders: ROOT_SKIP });
  const failed = engine!.mountImportedGameFromPageStorage!(engineDirectoryAdapter(dir), 'ra2');
  assert.equal(failed.ok, false);
  assert.equal(failed.error?.name, 'IOError');
  assert.match(failed.error!.message, /was not loaded from storage before it was read/);
});
