import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import {
  FileNotFoundError,
  IOError,
  NameNotAllowedError,
  StorageQuotaError,
} from '../../../frontend/frame/storage/errors';
import { PART_SIZE } from '../../../frontend/frame/storage/large_file_parts';
import { MemoryStorage, type MemoryStorageOptions } from '../fakes/memory_storage';

function setup(options: MemoryStorageOptions = {}, caseSensitive = false) {
  const storage = new MemoryStorage(options);
  return { storage, dir: new RealFileSystemDir(storage.root, caseSensitive) };
}

async function text(dir: RealFileSystemDir, path: string): Promise<string> {
  return (await dir.getRawFile(path)).text();
}

test('names resolve without regard to case, segment by segment and by kind', async () => {
  const { storage, dir } = setup();
  storage.put('ra2.mix', 'base');
  storage.put('Maps/Tour Of Egypt.map', 'egypt');
  storage.put('music', 'a file, not a folder');

  assert.equal(await text(dir, 'RA2.MIX'), 'base');
  assert.equal(await text(dir, 'maps\\TOUR of egypt.MAP'), 'egypt');
  assert.equal((await dir.getRawFile('RA2.MIX')).name, 'ra2.mix');
  assert.equal(await dir.fixEntryCase('MAPS/tour of egypt.map'), 'Maps/Tour Of Egypt.map');
  assert.equal(await dir.fixEntryCase('maps/new.map'), 'Maps/new.map');
  assert.equal(await dir.resolveEntryName('MAPS'), 'Maps');
  assert.equal(await dir.containsEntry('maps/TOUR OF EGYPT.MAP'), true);
  assert.equal(await dir.containsEntry('maps/nothing.map'), false);

  // A folder name that exists only as a file is not a folder.
  await assert.rejects(
    dir.getRawFile('music/track.mp3'),
    (e) => e instanceof FileNotFoundError && /Directory "music" not found/.test(e.message),
  );
  await assert.rejects(dir.getDirectory('MUSIC'), FileNotFoundError);
  // ...and a folder is not a file.
  await assert.rejects(
    dir.getRawFile('maps'),
    (e) => e instanceof FileNotFoundError && /File "maps" not found in directory "\/"/.test(e.message),
  );

  // The exact-name flag and the case-sensitive mode use names unchanged.
  await assert.rejects(dir.getRawFile('RA2.MIX', true), FileNotFoundError);
  const exact = new RealFileSystemDir(storage.root, true);
  await assert.rejects(exact.getRawFile('RA2.MIX'), FileNotFoundError);
  assert.equal(await exact.getRawFile('ra2.mix').then((f) => f.text()), 'base');

  await assert.rejects(dir.getRawFile('../ra2.mix'), /Unsafe game path: "..\/ra2.mix"/);
  await assert.rejects(dir.getRawFile('/ra2.mix'), /Absolute game path is not allowed/);
});

test('of two case-twins the first listed wins every lookup, in any listing order', async () => {
  for (const order of ['insertion', 'reverse'] as const) {
    const { storage, dir } = setup({ order });
    storage.put('rules.ini', 'lower');
    storage.put('RULES.INI', 'upper');
    const first = order === 'insertion' ? 'lower' : 'upper';
    for (const asked of ['rules.ini', 'RULES.INI', 'Rules.Ini'])
      assert.equal(await text(dir, asked), first, `${order} ${asked}`);
    assert.equal(await dir.resolveEntryName('rUlEs.InI'), first === 'lower' ? 'rules.ini' : 'RULES.INI');
  }
});

test('the folder index follows every change made through the wrapper and its sub-folders', async () => {
  const { storage, dir } = setup();
  storage.put('mods/a/rules.ini', 'x');
  assert.deepEqual(await dir.getEntries(), ['mods']);
  const mod = await dir.getDirectory('MODS/A');
  assert.equal(await dir.containsEntry('mods/a/art.ini'), false);

  await mod.writeFile(new Uint8Array([1, 2]), 'Art.ini');
  assert.equal(await dir.containsEntry('mods/a/ART.INI'), true);
  await dir.writeFile(new Blob(['new']), 'maps/Sub/One.map');
  assert.equal(await text(dir, 'MAPS/sub/one.MAP'), 'new');
  await dir.deleteFile('mods/a/art.ini');
  assert.equal(await mod.containsEntry('art.ini'), false);
  await dir.deleteFile('mods/a/never-there.ini'); // a missing file is ignored

  await dir.deleteDirectory('mods', true);
  assert.equal(await dir.containsEntry('mods'), false);
  await assert.rejects(mod.getEntries(), FileNotFoundError);
  assert.deepEqual(storage.paths(), ['maps/', 'maps/Sub/', 'maps/Sub/One.map']);
});

test('filling a folder lists it once, not once per file', async () => {
  const { storage, dir } = setup();
  storage.put('music/old.mp3', 'x');
  for (let i = 0; i < 50; i++) await dir.writeFile(new Blob([String(i)]), `music/Track${i}.mp3`);
  await dir.deleteFile('music/old.mp3');
  assert.equal(await text(dir, 'MUSIC/track49.MP3'), '49');
  assert.equal((await dir.getEntries()).length, 1);
  assert.equal((await dir.getDirectory('music').then((d) => d.getEntries())).length, 50);
  assert.equal(storage.counts.entries, 2); // the root and "music", once each
});

// Node 18's Blob reads a slice of a blob made of sliced blobs from the wrong
// part (browsers and Node 20 read it right), so the parts cannot be checked there.
const blobSlicesWork = Number(process.versions.node.split('.')[0]) >= 20;

test(
  'a 600 MiB file stored as three parts reads back as one file under the asked name',
  {
    skip: !blobSlicesWork && "Node 18's Blob misreads slices of composed blobs",
  },
  async () => {
    const { storage, dir } = setup();
    const mib = new Blob([new Uint8Array(1 << 20).fill(7)]);
    const lastPartMiB = 600 - 2 * 256;
    storage.put('movies.mix.part000', new Blob([new Uint8Array([0xa0]), ...Array(256).fill(mib)]).slice(0, PART_SIZE));
    storage.put(
      'movies.mix.PART002',
      new Blob([
        ...Array(lastPartMiB - 1).fill(mib),
        new Blob([new Uint8Array((1 << 20) - 1), new Uint8Array([0xc2])]),
      ]),
    );
    storage.put('Movies.mix.part001', new Blob([new Uint8Array([0xb1]), ...Array(256).fill(mib)]).slice(0, PART_SIZE));
    storage.put('other.mix', 'unrelated');

    const file = await dir.getRawFile('MOVIES.MIX', false, 'application/octet-stream');
    assert.equal(file.name, 'MOVIES.MIX');
    assert.equal(file.type, 'application/octet-stream');
    assert.equal(file.size, 600 * (1 << 20));
    const at = async (offset: number) => new Uint8Array(await file.slice(offset, offset + 1).arrayBuffer())[0];
    assert.deepEqual(
      [await at(0), await at(PART_SIZE), await at(file.size - 1), await at(PART_SIZE - 1)],
      [0xa0, 0xb1, 0xc2, 7],
    );
    assert.equal(await dir.containsEntry('movies.mix'), true);

    // A whole-file write replaces the parts; a delete removes them all.
    await dir.writeFile(new Blob(['small now']), 'movies.mix');
    assert.deepEqual(storage.paths(), ['movies.mix', 'other.mix']);
    await dir.writeFile(new Blob(['a']), 'big.mix.part000');
    await dir.writeFile(new Blob(['b']), 'big.mix.part001');
    assert.equal(await text(dir, 'Big.Mix'), 'ab');
    await dir.deleteFile('BIG.MIX');
    assert.deepEqual(storage.paths(), ['movies.mix', 'other.mix']);
  },
);

test('a file with a missing part is not read as a shorter file', async () => {
  const { storage, dir } = setup();
  storage.put('big.mix.part000', 'a');
  storage.put('big.mix.part002', 'c');
  await assert.rejects(dir.getRawFile('big.mix'), (e) => e instanceof IOError && /part 001 is missing/.test(e.message));
});

test('writing replaces the file, creates folders and removes other spellings only once stored', async () => {
  const { storage, dir } = setup({ order: 'reverse' });
  storage.put('keyboard.ini', 'old');
  // Case-twins, the other spelling listed first: rewriting one of them must
  // not leave the other to shadow the new content.
  storage.put('rules.ini', 'old lower');
  storage.put('RULES.INI', 'old upper');
  await dir.writeFile({ filename: 'Keyboard.INI', getBytes: () => new TextEncoder().encode('new') });
  await dir.writeFile(new Blob(['new rules']), 'rules.ini');
  assert.deepEqual(storage.paths(), ['Keyboard.INI', 'rules.ini']);
  assert.equal(await text(dir, 'keyboard.ini'), 'new');
  assert.equal(await text(dir, 'RULES.INI'), 'new rules');

  await dir.writeFile(new File(['replay'], 'r1.ra2replay'), 'replays/2026/r1.ra2replay');
  await dir.writeFile(new File(['replay 2'], 'r1.ra2replay'), 'REPLAYS/2026/r1.ra2replay');
  assert.deepEqual(storage.paths(), [
    'Keyboard.INI',
    'replays/',
    'replays/2026/',
    'replays/2026/r1.ra2replay',
    'rules.ini',
  ]);
  assert.equal(await storage.text('replays/2026/r1.ra2replay'), 'replay 2');
  const opened = await dir.openFile('replays/2026/R1.ra2replay');
  assert.equal(opened.filename, 'replays/2026/R1.ra2replay');
  assert.equal(new TextDecoder().decode(opened.bytes), 'replay 2');

  await assert.rejects(dir.writeFile(new Blob(['x']), 'keyboard.ini/inner.ini'), IOError);
});

test('a failed write leaves no partial file and keeps what was there', async () => {
  const cases: {
    what: string;
    options: MemoryStorageOptions;
    arm: (s: MemoryStorage) => void;
    error: (e: unknown) => boolean;
  }[] = [
    {
      what: 'quota',
      options: { quotaBytes: 100 },
      arm: () => {},
      error: (e) => e instanceof StorageQuotaError && e.message === 'Storage quota exceeded',
    },
    {
      what: 'failing write',
      options: {},
      arm: (s) => s.failNext('write', new DOMException('x', 'UnknownError')),
      error: (e) =>
        e instanceof IOError &&
        /^File "maps\/(new|keep|twin).map" could not be written \(UnknownError\)$/.test(e.message),
    },
  ];
  for (const { what, options, arm, error } of cases) {
    const { storage, dir } = setup(options);
    storage.put('maps/keep.map', 'kept');
    storage.put('maps/Twin.map', 'twin');
    arm(storage);
    await assert.rejects(dir.writeFile(new Uint8Array(200), 'maps/new.map'), error, what);
    assert.deepEqual(storage.paths(), ['maps/', 'maps/Twin.map', 'maps/keep.map'], what);
    assert.equal(await dir.containsEntry('maps/new.map'), false, what);
    // Replacing: the old content survives, and so does an old spelling.
    arm(storage);
    await assert.rejects(dir.writeFile(new Uint8Array(200), 'maps/keep.map'), error, what);
    arm(storage);
    await assert.rejects(dir.writeFile(new Uint8Array(200), 'maps/twin.map'), error, what);
    assert.equal(await storage.text('maps/keep.map'), 'kept', what);
    assert.deepEqual(storage.paths(), ['maps/', 'maps/Twin.map', 'maps/keep.map'], what);
    assert.equal(await text(dir, 'maps/TWIN.map'), 'twin', what);
  }
});

test('in case-sensitive mode other spellings are other files', async () => {
  const { storage, dir } = setup({}, true);
  await dir.writeFile(new Blob(['upper']), 'Rules.ini');
  await dir.writeFile(new Blob(['lower']), 'rules.ini');
  await dir.writeFile(new Blob(['p']), 'BIG.MIX.part000');
  await dir.writeFile(new Blob(['whole']), 'big.mix');
  assert.deepEqual(storage.paths(), ['BIG.MIX.part000', 'Rules.ini', 'big.mix', 'rules.ini']);
  assert.equal(await text(dir, 'Rules.ini'), 'upper');
  assert.equal(await text(dir, 'big.mix'), 'whole');
});

test('on a storage that folds case itself, a rewrite keeps the one entry', async () => {
  const { storage, dir } = setup({ caseSensitive: false });
  storage.put('Rules.ini', 'old');
  await dir.writeFile(new Blob(['new']), 'rules.ini');
  assert.equal(await text(dir, 'RULES.INI'), 'new');
  assert.equal(storage.paths().length, 1);

  const failing = setup({ caseSensitive: false, failAt: { write: 1 } });
  failing.storage.put('Rules.ini', 'old');
  await assert.rejects(failing.dir.writeFile(new Blob(['new']), 'rules.ini'), IOError);
  assert.equal(await failing.storage.text('Rules.ini'), 'old');
});

test('a handle without createWritable cannot be written and leaves nothing behind', async () => {
  const { storage, dir } = setup({ createWritable: false });
  await assert.rejects(
    dir.writeFile(new Blob(['x']), 'a.ini'),
    (e) => e instanceof IOError && e.message === 'createWritable is not supported on this file handle.',
  );
  assert.deepEqual(storage.paths(), []);
});

test('storage failures map to the error classes', async () => {
  const dom = (name: string, message = 'x') => new DOMException(message, name);
  const table: { thrown: unknown; check: (e: unknown) => boolean }[] = [
    { thrown: dom('NotFoundError'), check: (e) => e instanceof FileNotFoundError },
    {
      thrown: new TypeError('Name is not allowed.'),
      check: (e) =>
        e instanceof NameNotAllowedError && e instanceof IOError && e.message === 'File name is not allowed',
    },
    { thrown: dom('QuotaExceededError'), check: (e) => e instanceof StorageQuotaError },
    { thrown: dom('UnknownError', 'The quota has been exceeded'), check: (e) => e instanceof StorageQuotaError },
    {
      thrown: dom('UnknownError'),
      check: (e) => e instanceof IOError && e.message === 'File "maps/a.map" could not be read (UnknownError)',
    },
    { thrown: dom('NotReadableError'), check: (e) => e instanceof IOError && /\(NotReadableError\)$/.test(e.message) },
  ];
  for (const { thrown, check } of table) {
    const { storage, dir } = setup();
    storage.put('maps/a.map', 'a');
    storage.failNext('getFile', thrown);
    await assert.rejects(
      dir.getRawFile('maps/a.map'),
      (e) => check(e) && (e as Error).cause === thrown,
      String(thrown),
    );
  }
  const listing = setup();
  listing.storage.mkdir('maps');
  listing.storage.failNext('entries', dom('UnknownError'));
  await assert.rejects(
    listing.dir.getEntries(),
    (e) => e instanceof IOError && e.message === 'Directory "/" could not be listed (UnknownError)',
  );
  const removing = setup();
  removing.storage.put('a.ini', 'a');
  removing.storage.failNext('remove', dom('NoModificationAllowedError'));
  await assert.rejects(
    removing.dir.deleteFile('a.ini'),
    (e) => e instanceof IOError && e.message === 'File "a.ini" could not be deleted (NoModificationAllowedError)',
  );
});

test('deleting folders: empty, non-empty without and with recursion, missing', async () => {
  const { storage, dir } = setup();
  storage.mkdir('cache');
  storage.put('mods/m/a.ini', 'a');
  await dir.deleteDirectory('CACHE');
  await assert.rejects(
    dir.deleteDirectory('mods'),
    (e) => e instanceof IOError && e.message === "Can't delete non-empty directory when recursive = false",
  );
  assert.equal(storage.has('mods/m/a.ini'), true);
  await dir.deleteDirectory('Mods', true);
  await assert.rejects(dir.deleteDirectory('mods'), FileNotFoundError);
  await assert.rejects(dir.deleteDirectory('gone/deeper'), FileNotFoundError);
  assert.deepEqual(storage.paths(), []);
});

test('recursive listing gives every file below and skips named root folders only', async () => {
  const { storage, dir } = setup({ order: 'reverse' });
  for (const path of [
    'ra2.mix',
    'INI/rulesmd.ini',
    'Mods/m/rules.ini',
    'maps/a.map',
    'cache/x',
    'music/a.mp3',
    'sub/music/b.mp3',
  ])
    storage.put(path, 'x');
  storage.mkdir('replays');
  const all = (await dir.getEntriesRecursive()).sort();
  assert.deepEqual(all, [
    'INI/rulesmd.ini',
    'Mods/m/rules.ini',
    'cache/x',
    'maps/a.map',
    'music/a.mp3',
    'ra2.mix',
    'sub/music/b.mp3',
  ]);
  const skipped = (await dir.getEntriesRecursive(['mods', 'maps', 'cache', 'replays', 'music', 'Taunts'])).sort();
  assert.deepEqual(skipped, ['INI/rulesmd.ini', 'ra2.mix', 'sub/music/b.mp3']);
  assert.deepEqual(
    (await dir.getRawFiles()).map((f) => f.name),
    ['ra2.mix'],
  );
  assert.deepEqual((await dir.getEntries()).sort(), [
    'INI',
    'Mods',
    'cache',
    'maps',
    'music',
    'ra2.mix',
    'replays',
    'sub',
  ]);
});

test('a stream is written as it arrives, in gathered writes, and a broken stream leaves no file', async () => {
  const { storage, dir } = setup();
  const chunk = new Uint8Array(64 * 1024).map((_, i) => i & 0xff);
  const chunks = 300; // 18.75 MiB in network-sized pieces
  const stream = (failAfter = Infinity) => {
    let sent = 0;
    return new ReadableStream<Uint8Array>({
      pull(controller) {
        if (sent === failAfter) return controller.error(new Error('connection reset'));
        if (sent === chunks) return controller.close();
        sent += 1;
        controller.enqueue(chunk);
      },
    });
  };
  await dir.writeFile(stream(), 'Music/big.bin');
  const stored = new Uint8Array(await (await dir.getRawFile('music/big.bin')).arrayBuffer());
  assert.equal(stored.byteLength, chunk.byteLength * chunks);
  assert.deepEqual(stored.subarray(chunk.byteLength * 7, chunk.byteLength * 7 + 4), chunk.subarray(0, 4));
  assert.ok(storage.counts.write <= 3, `${storage.counts.write} writes for ${chunks} chunks`);

  await assert.rejects(dir.writeFile(stream(200), 'Music/broken.bin'), /could not be written/);
  assert.equal(await dir.containsEntry('music/broken.bin'), false);
});
