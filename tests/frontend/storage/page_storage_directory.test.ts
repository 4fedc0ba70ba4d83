import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PageStorageDirectory } from '../../../frontend/frame/storage/page_storage_directory';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { FileNotFoundError, IOError } from '../../../frontend/frame/storage/errors';
import { MemoryStorage } from '../fakes/memory_storage';

const ROOT_SKIP = ['mods', 'maps', 'cache', 'replays', 'music', 'Taunts'];

function gameStorage() {
  const storage = new MemoryStorage({ order: 'reverse' });
  storage.put('ra2.mix', new Uint8Array([1, 2, 3, 4, 5, 6]));
  storage.put('INI/rulesmd.ini', '[General]');
  storage.put('Mods/m1/rules.ini', '[X]');
  storage.put('Mods/m1/sub/a.shp', 'shp');
  storage.put('music/track.mp3', 'mp3');
  storage.put('taunts/tau1.wav', 'wav');
  const mib = new Blob([new Uint8Array(1 << 20)]);
  storage.put('movies.mix.part000', new Blob(Array(256).fill(mib)));
  storage.put('Movies.mix.PART001', new Blob(Array(256).fill(mib)));
  storage.put('movies.mix.part002', new Blob(Array(88).fill(mib)));
  storage.put('odd.mix.part001', 'not a large file without its first part');
  return storage;
}

const byPath = (list: { path: string; size: number }[]) => Object.fromEntries(list.map((f) => [f.path, f.size]));

test('one listing with sizes: root folders skipped, parts listed as their file', async () => {
  const storage = gameStorage();
  const root = await PageStorageDirectory.open(new RealFileSystemDir(storage.root), { skipFolders: ROOT_SKIP });
  assert.deepEqual(byPath(root.listFiles()), {
    'ra2.mix': 6,
    'INI/rulesmd.ini': 9,
    'movies.mix': 600 * (1 << 20),
    'odd.mix.part001': 39,
  });
  const listings = storage.counts.entries;
  assert.equal(root.containsFile('INI/rulesmd.ini'), true);
  assert.equal(root.containsFile('ini/rulesmd.ini'), false, 'exact names, as the engine expects');
  assert.equal(root.fileSize('movies.mix'), 600 * (1 << 20));
  assert.throws(() => root.fileSize('nothing.mix'), FileNotFoundError);
  assert.equal(root.subdirectory('INI')?.listFiles()[0]?.path, 'rulesmd.ini');
  assert.equal(root.subdirectory('nothing'), null);
  assert.equal(storage.counts.entries, listings, 'answered without touching storage');

  const all = await PageStorageDirectory.open(new RealFileSystemDir(storage.root));
  const mod = all.subdirectory('mods')!.subdirectory('M1')!; // any case, as native folders
  assert.equal(mod.name(), 'Mods/m1');
  assert.deepEqual(byPath(mod.listFiles()), { 'rules.ini': 3, 'sub/a.shp': 3 });
  assert.equal(mod.containsFile('sub/a.shp'), true);
});

test('bytes are read once, shared by every view, and copied out by range', async () => {
  const storage = gameStorage();
  const all = await PageStorageDirectory.open(new RealFileSystemDir(storage.root));
  const out = new Uint8Array(3);
  assert.throws(
    () => all.readRange('ra2.mix', 0, out),
    (e) => e instanceof IOError && /not loaded/.test(e.message),
  );

  const [a, b] = await Promise.all([all.bytesOf('ra2.mix'), all.bytesOf('ra2.mix')]);
  assert.equal(a, b);
  await all.load(['ra2.mix', 'Mods/m1/rules.ini']);
  assert.equal(await all.bytesOf('ra2.mix'), a);
  const mod = all.subdirectory('Mods/m1')!;
  assert.equal(mod.isLoaded('rules.ini'), true);
  assert.equal(await mod.bytesOf('rules.ini'), await all.bytesOf('Mods/m1/rules.ini'));
  assert.equal(all.heldBytes(), 6 + 3);

  all.readRange('ra2.mix', 2, out);
  assert.deepEqual([...out], [3, 4, 5]);
  assert.throws(
    () => all.readRange('ra2.mix', 4, out),
    (e) => e instanceof IOError && /shorter than asked/.test(e.message),
  );
  assert.throws(() => all.readRange('gone.mix', 0, out), FileNotFoundError);

  mod.release();
  assert.equal(all.isLoaded('Mods/m1/rules.ini'), false);
  assert.equal(all.isLoaded('ra2.mix'), true);
});
