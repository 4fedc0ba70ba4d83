import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GameResImporter, type ImporterServices } from '../../../frontend/frame/gameres_import/importer';
import { ChecksumError, FileNotFoundError, ArchiveDownloadError } from '../../../frontend/frame/gameres_import/errors';
import { pickedFilesSource } from '../../../frontend/frame/pickers/picked_source';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { MemoryStorage } from '../fakes/memory_storage';
import { nodeEngine } from '../frame/engine_node';
import { nodeReader, pack } from '../pickers/archives';
import { generatedGameFiles } from './generated_game';
import { renderSpriteSheet } from '../../../frontend/engine/images';

const texts = { get: (key: string, ...args: Array<string | number>) => [key, ...args].join(' ') };

function services(overrides: Partial<ImporterServices> = {}): ImporterServices & { converted: string[] } {
  const converted: string[] = [];
  const engine = nodeEngine();
  return {
    texts,
    profile: 'yr',
    engine: 'yr',
    mix: { readMixEntries: (archive, names) => engine.readMixEntries(archive, names) },
    converter: async () => ({
      toMp3: async (wav, name) => {
        assert.equal(new TextDecoder().decode(wav.subarray(0, 4)), 'RIFF', `${name} is a WAV file`);
        converted.push(name);
        return new TextEncoder().encode(`mp3 of ${name}`);
      },
    }),
    sevenZip: { createReader: nodeReader },
    // No canvas under Node: the "PNG" is the drawn sheet's size, enough to
    // show which sprite and palette were drawn.
    renderSplash: async (shp, pal) => {
      const sheet = renderSpriteSheet(engine, shp, pal, 'glsl.shp');
      return new TextEncoder().encode(
        `sheet ${sheet.width}x${sheet.height} ${sheet.data.some((v) => v !== 0) ? 'drawn' : 'empty'}`,
      );
    },
    wait: async () => undefined,
    converted,
    ...overrides,
  };
}

function folderSource(files: Map<string, Uint8Array>, rename: (path: string) => string = (p) => p) {
  return pickedFilesSource(
    'directory',
    'game',
    [...files].map(([path, bytes]) => ({ path: rename(path), file: new Blob([bytes as BlobPart]) })),
  );
}

async function listing(dir: RealFileSystemDir): Promise<string[]> {
  return (await dir.getEntriesRecursive()).sort();
}

test('a game folder with upper-case names is imported under lower-case names, with music, video, taunts and audio banks', async () => {
  const files = generatedGameFiles();
  const storage = new MemoryStorage({ caseSensitive: true });
  const target = new RealFileSystemDir(storage.root);
  const svc = services();
  const progress: string[] = [];
  const splashes: Blob[] = [];
  await new GameResImporter(svc).import(
    { kind: 'folder', source: folderSource(files, (p) => p.toUpperCase()) },
    target,
    (text, splash) => {
      progress.push(text);
      if (splash) splashes.push(splash);
    },
  );

  const stored = await listing(target);
  for (const name of [
    'ra2.mix',
    'language.mix',
    'multi.mix',
    'ra2md.mix',
    'langmd.mix',
    'multimd.mix',
    'expandmd01.mix',
    'ares.bag',
    'ares.idx',
  ]) {
    assert.ok(stored.includes(name), `${name} in ${stored.join(', ')}`);
  }
  assert.deepEqual((await target.openFile('ra2.mix')).bytes, files.get('ra2.mix'));
  assert.ok(!stored.includes('theme.mix'), 'the theme archive becomes music');
  assert.ok(
    !stored.some((path) => path.startsWith('INI/') || path === 'keyboard.ini'),
    'only the profile’s loose files are copied',
  );
  assert.deepEqual(svc.converted, ['200meter.wav', 'blowitup.wav', 'grinder.wav']);
  assert.equal(await (await target.getRawFile('music/grinder.mp3')).text(), 'mp3 of grinder.wav');
  // The expansion engine's menu video name; the bytes as they were in language.mix.
  assert.match(await (await target.getRawFile('ra2ts_l_yr.bik')).text(), /^BIKi/);
  assert.deepEqual(
    stored.filter((path) => path.startsWith('Taunts/')),
    ['Taunts/tauam01.wav', 'Taunts/tauru01.wav'],
  );
  assert.equal(progress.at(-1), 'Game assets successfully imported.');
  // The splash picture from ra2.mix > local.mix, stored and shown once.
  assert.match(await (await target.getRawFile('glsl.png')).text(), /^sheet \d+x\d+ drawn$/);
  assert.equal(splashes.length, 1);
});

test('folder imports that fail or skip', async (t) => {
  const files = generatedGameFiles();
  await t.test('a missing required archive is a file-not-found error naming it', async () => {
    const without = new Map(files);
    without.delete('multi.mix');
    await assert.rejects(
      new GameResImporter(services()).import(
        { kind: 'folder', source: folderSource(without) },
        new RealFileSystemDir(new MemoryStorage().root),
        () => {},
      ),
      (error: unknown) => error instanceof FileNotFoundError && error.fileName === 'multi.mix',
    );
  });
  await t.test('an empty archive is refused, an empty theme archive skipped', async () => {
    const emptyTheme = new Map(files);
    emptyTheme.set('theme.mix', new Uint8Array(0));
    const svc = services();
    await new GameResImporter(svc).import(
      { kind: 'folder', source: folderSource(emptyTheme) },
      new RealFileSystemDir(new MemoryStorage().root),
      () => {},
    );
    assert.deepEqual(svc.converted, []);
    const emptyBase = new Map(files);
    emptyBase.set('multi.mix', new Uint8Array(0));
    await assert.rejects(
      new GameResImporter(services()).import(
        { kind: 'folder', source: folderSource(emptyBase) },
        new RealFileSystemDir(new MemoryStorage().root),
        () => {},
      ),
      (error: unknown) => error instanceof ChecksumError && error.message === 'Mix file "multi.mix" is empty',
    );
  });
  await t.test('a base archive without local.mix has no splash picture: file not found', async () => {
    const noLocal = new Map(files);
    noLocal.set('ra2.mix', files.get('ra2md.mix')!);
    await assert.rejects(
      new GameResImporter(services()).import(
        { kind: 'folder', source: folderSource(noLocal) },
        new RealFileSystemDir(new MemoryStorage().root),
        () => {},
      ),
      (error: unknown) => error instanceof FileNotFoundError && error.fileName === 'local.mix',
    );
  });
  await t.test('a track that fails to convert is skipped', async () => {
    const target = new RealFileSystemDir(new MemoryStorage().root);
    const failing = services({
      converter: async () => ({
        toMp3: async (_wav, name) => {
          if (name === 'burn.wav' || name === 'blowitup.wav') throw new Error('bad');
          return new Uint8Array([1]);
        },
      }),
    });
    await new GameResImporter(failing).import({ kind: 'folder', source: folderSource(files) }, target, () => {});
    assert.deepEqual((await target.getDirectory('music').then((d) => d.getEntries())).sort(), [
      '200meter.mp3',
      'grinder.mp3',
    ]);
  });
});

test('an archive is unpacked in the page: only top-level files count', async (t) => {
  const files = generatedGameFiles();
  const tree = Object.fromEntries([...files].map(([path, bytes]) => [path, bytes]));
  await t.test('a 7z archive of the game folder', async () => {
    const archive = await pack(tree, '7z');
    const target = new RealFileSystemDir(new MemoryStorage().root);
    const svc = services();
    await new GameResImporter(svc).import(
      { kind: 'file', file: new File([archive as BlobPart], 'game.7z') },
      target,
      () => {},
    );
    const stored = await listing(target);
    for (const name of [
      'ra2.mix',
      'language.mix',
      'multi.mix',
      'ra2md.mix',
      'ares.bag',
      'ares.idx',
      'ra2ts_l_yr.bik',
      'Taunts/tauam01.wav',
    ]) {
      assert.ok(stored.includes(name), `${name} in ${stored.join(', ')}`);
    }
    assert.deepEqual(svc.converted, ['200meter.wav', 'blowitup.wav', 'grinder.wav']);
  });
  await t.test('the game inside a sub-folder gives file not found for ra2.mix', async () => {
    const nested = Object.fromEntries(Object.entries(tree).map(([path, bytes]) => [`Game/${path}`, bytes]));
    const archive = await pack(nested, 'zip');
    await assert.rejects(
      new GameResImporter(services()).import(
        { kind: 'file', file: new File([archive as BlobPart], 'game.zip') },
        new RealFileSystemDir(new MemoryStorage().root),
        () => {},
      ),
      (error: unknown) => error instanceof FileNotFoundError && error.fileName === 'ra2.mix',
    );
  });
  await t.test('a URL download that fails before any byte is an ArchiveDownloadError with the URL', async () => {
    const failing = services({
      download: async () => {
        throw new TypeError('Failed to fetch');
      },
    });
    await assert.rejects(
      new GameResImporter(failing).import(
        { kind: 'url', url: 'https://example.invalid/game.7z' },
        new RealFileSystemDir(new MemoryStorage().root),
        () => {},
      ),
      (error: unknown) => error instanceof ArchiveDownloadError && error.url === 'https://example.invalid/game.7z',
    );
  });
});
