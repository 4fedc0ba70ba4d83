import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ArchiveExtractionError,
  InvalidArchiveError,
  pickedFilesSource,
  unpackArchives,
  type UnpackOptions,
} from '../../../frontend/frame/pickers';
import type { ContentSource } from '../../../frontend/frame/content_source';
import { nodeReader, pack, readers, storedRar, storedZip } from './archives';

const options: UnpackOptions = { createReader: nodeReader };

function archives(files: Record<string, Uint8Array>, name?: string): ContentSource & { disposed: () => number } {
  let disposed = 0;
  const source = pickedFilesSource(
    'archives',
    name,
    Object.entries(files).map(([path, bytes]) => ({ path, file: new Blob([bytes as Uint8Array<ArrayBuffer>]) })),
  );
  const dispose = source.dispose;
  return Object.assign(source, { dispose: () => (disposed++, dispose()), disposed: () => disposed });
}

async function text(source: ContentSource, path: string): Promise<string> {
  return new Response(await source.readFile(path)).text();
}

test('a ZIP inside one top folder loses it; a 7z with a file at its top keeps its paths', async () => {
  const zip = await pack({ 'Mod/rules.ini': '[General]', 'Mod/art/art.ini': 'art' }, 'zip');
  const sevenZip = await pack({ 'readme.txt': 'hi', 'maps/a.map': 'map' }, '7z');
  const progress: string[] = [];
  const picked = archives({ 'mod.zip': zip, 'extra.7z': sevenZip });
  const source = await unpackArchives(picked, (t) => progress.push(t), options);
  assert.equal(picked.disposed(), 1, 'the picked source is disposed');
  assert.equal(source.name, 'imported-content');
  assert.deepEqual(source.files, [
    { path: 'art/art.ini', size: 3 },
    { path: 'maps/a.map', size: 3 },
    { path: 'readme.txt', size: 2 },
    { path: 'rules.ini', size: 9 },
  ]);
  assert.equal(await text(source, 'RULES.INI'), '[General]');
  assert.equal(await text(source, 'Art\\ART.ini'), 'art');
  await assert.rejects(source.readFile('nothing.ini'), { message: 'Extracted archive file is missing: "nothing.ini"' });
  assert.deepEqual(progress.slice(0, 3), [
    'Preparing 2 archives for import...',
    'Loading archive extractor...',
    'Preparing archive 1/2: extra.7z',
  ]);
  assert.ok(progress.includes(`Loaded ${sevenZip.byteLength} bytes from extra.7z`));
  assert.ok(progress.includes('Extracting archive 2/2: mod.zip'));
  assert.ok(progress.includes('Read 2/2 files from mod.zip'));
  assert.ok(progress.includes('Extracted 2 files from mod.zip'));
  assert.equal(progress.at(-1), 'Prepared 4 extracted files for import...');
  await source.dispose();
  await assert.rejects(source.readFile('rules.ini'), { message: 'The extracted archive source has been disposed' });

  const single = await unpackArchives(archives({ 'Only.zip': zip }), undefined, options);
  assert.equal(single.name, 'Only.zip');
  const unnamed = await unpackArchives({ ...archives({ 'sub\\Only.zip': zip }), name: '' }, undefined, options);
  assert.equal(unnamed.name, 'sub/Only.zip', 'an empty name is no name');
});

test('files the reader writes in many pieces come out whole', async () => {
  const big = new Uint8Array(5 * 1024 * 1024 + 17).map((_, i) => (i * 2654435761) >>> 24);
  const source = await unpackArchives(
    archives({ 'big.7z': await pack({ 'ra2.mix': big, 'small.ini': 's' }, '7z') }),
    undefined,
    options,
  );
  assert.deepEqual(source.files, [
    { path: 'ra2.mix', size: big.byteLength },
    { path: 'small.ini', size: 1 },
  ]);
  const back = new Uint8Array(await new Response(await source.readFile('ra2.mix')).arrayBuffer());
  assert.equal(Buffer.compare(back, big), 0);
});

test('a picked source that fails to close fails the unpack', async () => {
  const picked = archives({ 'a.zip': storedZip({ 'a.txt': 'a' }) });
  const failing = { ...picked, dispose: () => Promise.reject(new Error('could not close the picked files')) };
  await assert.rejects(unpackArchives(failing, undefined, options), { message: 'could not close the picked files' });
});

test('a RAR is listed and extracted like the others', async () => {
  const source = await unpackArchives(
    archives({ 'Mod.rar': storedRar({ 'Mod/rules.ini': '[General]', 'Mod/art.ini': 'art' }) }),
    undefined,
    options,
  );
  assert.deepEqual(source.files, [
    { path: 'art.ini', size: 3 },
    { path: 'rules.ini', size: 9 },
  ]);
  assert.equal(await text(source, 'rules.ini'), '[General]');
});

test('archive lists are checked before the reader loads', async () => {
  const zip = storedZip({ 'a.txt': 'a' });
  const before = readers.created;
  const cases: Array<[ContentSource, string]> = [
    [archives({ 'mod.tar': zip }), 'Unsupported archive format: "mod.tar"'],
    [
      {
        ...archives({ 'a.zip': zip }),
        files: [
          { path: 'a.zip', size: 1 },
          { path: 'A.ZIP', size: 1 },
        ],
      },
      'Duplicate archive path "a.zip" and "A.ZIP"',
    ],
    [{ ...archives({ 'x.zip': zip }), files: [{ path: '../x.zip', size: 1 }] }, 'Unsafe archive path "../x.zip"'],
    [{ ...archives({ 'x.zip': zip }), files: [{ path: 'x.zip', size: 1.5 }] }, 'Archive has an invalid size: "x.zip"'],
    [{ ...archives({}), files: [] }, 'The selected archive source contains no files'],
    [{ ...archives({ 'x.zip': zip }), kind: 'directory' }, 'The selected content is not an archive source'],
  ];
  for (const [source, message] of cases) {
    await assert.rejects(
      unpackArchives(source, undefined, options),
      (e: unknown) => e instanceof InvalidArchiveError && e.message === message,
      message,
    );
  }
  assert.equal(readers.created, before, 'no reader was created');
});

test('unsafe or inconsistent entries refuse the archive', async () => {
  const cases: Array<[string, Uint8Array, new (...a: never[]) => Error, string]> = [
    [
      'ctrl.zip',
      storedZip({ 'ok.txt': 'a', 'bad\u0001name.txt': 'b' }),
      InvalidArchiveError,
      'Unsafe archive path "bad\u0001name.txt" in "ctrl.zip"',
    ],
    [
      'trav.zip',
      storedZip({ 'ok.txt': 'a', '../evil.txt': 'b' }),
      InvalidArchiveError,
      'Unsafe archive path "../evil.txt" in "trav.zip"',
    ],
    [
      'abs.zip',
      storedZip({ '/etc/evil.txt': 'b' }),
      InvalidArchiveError,
      'Unsafe archive path "/etc/evil.txt" in "abs.zip"',
    ],
    [
      'dup.zip',
      storedZip({ 'Rules.ini': 'a', 'rules.INI': 'b' }),
      InvalidArchiveError,
      'Archive "dup.zip" contains duplicate normalized path "rules.INI"',
    ],
    [
      'under.zip',
      storedZip({ a: 'file', 'a/b.txt': 'b' }),
      InvalidArchiveError,
      'Archive "under.zip" contains a file/directory collision at "a/b.txt"',
    ],
    [
      'junk.zip',
      new TextEncoder().encode('not an archive at all'),
      InvalidArchiveError,
      'Archive "junk.zip" is invalid or unreadable',
    ],
    [
      'tarball.zip',
      await pack({ 'a.txt': 'a' }, 'tar'),
      InvalidArchiveError,
      'Unsupported archive format in "tarball.zip"',
    ],
    ['empty.zip', storedZip({}), InvalidArchiveError, 'Archive "empty.zip" contains no entries'],
    [
      'link.7z',
      await pack({ 'm/target.txt': 't', 'm/link': { link: 'target.txt' } }, '7z'),
      ArchiveExtractionError,
      'Could not extract archive "link.7z": Archive contains a symbolic link: "m/link"',
    ],
  ];
  for (const [name, bytes, type, message] of cases) {
    const picked = archives({ [name]: bytes });
    await assert.rejects(
      unpackArchives(picked, undefined, options),
      (e: unknown) => e instanceof type && (e as Error).message === message,
      message,
    );
    assert.equal(picked.disposed(), 1, `${name}: the picked source is disposed after a failure`);
  }
});

test('archives that collide by lookup key are refused', async () => {
  const cases: Array<[Record<string, string>, Record<string, string>, string]> = [
    [
      { 'rules.ini': 'a' },
      { 'RULES.INI': 'b', 'x.txt': 'c' },
      'Archive path collision "RULES.INI" appears in "a.zip" and "b.zip"',
    ],
    [
      { maps: 'file' },
      { 'maps/a.map': 'm', 'x.txt': 'c' },
      'Archive path collision "maps" from "a.zip" conflicts with directory "maps" from "b.zip"',
    ],
    [
      { 'maps/a.map': 'm', 'x.txt': 'c' },
      { Maps: 'file' },
      'Archive path collision "Maps" from "b.zip" conflicts with directory from "a.zip"',
    ],
  ];
  for (const [first, second, message] of cases) {
    await assert.rejects(
      unpackArchives(archives({ 'a.zip': storedZip(first), 'b.zip': storedZip(second) }), undefined, options),
      (e: unknown) => e instanceof ArchiveExtractionError && e.message === message,
      message,
    );
  }
});

test('an archive that would inflate beyond the bound is refused, and the next unpack works', async () => {
  const bomb = await pack({ 'zeros.bin': new Uint8Array(8 * 1024 * 1024) }, '7z');
  assert.ok(bomb.byteLength < 64 * 1024);
  await assert.rejects(
    unpackArchives(archives({ 'bomb.7z': bomb }), undefined, { ...options, maxUnpackedBytes: 4 * 1024 * 1024 }),
    (e: unknown) =>
      e instanceof ArchiveExtractionError &&
      /^Archive "bomb\.7z" would unpack to 8388608 bytes, more than the 4194304 bytes/.test((e as Error).message),
  );
  const after = await unpackArchives(archives({ 'ok.zip': storedZip({ 'a.txt': 'a' }) }), undefined, options);
  assert.deepEqual(after.files, [{ path: 'a.txt', size: 1 }]);
});
