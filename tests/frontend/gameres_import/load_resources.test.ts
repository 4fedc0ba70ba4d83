import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  loadGameResources,
  requiredFilesMessage,
  ENGINE_RESOURCE_FILES,
} from '../../../frontend/frame/gameres_import/load_resources';
import { contentProfile } from '../../../frontend/frame/gameres_import/profiles';
import { ChecksumError } from '../../../frontend/frame/gameres_import/errors';
import { FileNotFoundError } from '../../../frontend/frame/storage/errors';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { MemoryStorage } from '../fakes/memory_storage';
import { nodeEngine } from '../frame/engine_node';
import { generatedGameFiles } from './generated_game';

function storedGame(skip: string[] = []): MemoryStorage {
  const storage = new MemoryStorage();
  for (const [path, bytes] of generatedGameFiles()) {
    if (!path.includes('/') && !skip.includes(path) && path !== 'theme.mix') storage.put(path, bytes);
  }
  storage.put('cache/download.part', 'stale');
  return storage;
}

function options(storage: MemoryStorage, profile = 'yr', extra: Partial<Parameters<typeof loadGameResources>[0]> = {}) {
  const engine = nodeEngine();
  const fetched: string[] = [];
  return {
    fetched,
    options: {
      engine: {
        mountGameFromPageStorage: engine.mountGameFromPageStorage,
        crc32Continue: engine.crc32Continue,
      },
      storage: new RealFileSystemDir(storage.root),
      profile: contentProfile(profile),
      fetch: async (url: string) => {
        fetched.push(url);
        // One missing file, one the app scheme answers with the page itself.
        if (url.startsWith('/res/info.png')) return new Response('', { status: 404 });
        if (url.startsWith('/res/creditstk.txt')) return new Response('<!doctype html><html></html>');
        return new Response(`[${url}]`);
      },
      nativeShell: false,
      lenientChecksums: false,
      ...extra,
    },
  };
}

test('the imported game mounts with the engine files as "engine-resources" and the cache is emptied', async () => {
  const storage = storedGame();
  const { options: opts, fetched } = options(storage);
  const { archives } = await loadGameResources(opts);
  assert.equal(fetched.length, ENGINE_RESOURCE_FILES.length);
  assert.ok(
    fetched.every((url) => /^\/res\/[a-z0-9]+\.(ini|pkt|png|txt)\?v=/.test(url)),
    fetched.join(' '),
  );
  for (const name of ['engine-resources', 'ra2md.mix', 'ra2.mix', 'langmd.mix', 'expandmd01.mix'])
    assert.ok(archives.includes(name), `${name} in ${archives.join(', ')}`);
  assert.equal(nodeEngine().resolveMountedFile('rulestk.ini').archive, 'engine-resources');
  // The mounted content reads entries after the mount: the splash sprite inside ra2.mix > local.mix.
  const [rules, splash] = nodeEngine().readMountedFiles(['rulestk.ini', 'glsl.shp']);
  assert.equal(new TextDecoder().decode(rules!), '[/res/rulestk.ini?v=0.1.0-beta.3]');
  assert.ok(splash && splash.byteLength > 0);
  assert.equal(nodeEngine().resolveMountedFile('creditstk.txt').found, false, 'the page is not an engine file');
  assert.equal(await new RealFileSystemDir(storage.root).containsEntry('cache'), false);
});

test('missing required archives and a checksum mismatch stop the load', async () => {
  await assert.rejects(
    loadGameResources(options(storedGame(['ra2md.mix', 'multimd.mix'])).options),
    (error: unknown) => {
      assert.ok(error instanceof FileNotFoundError);
      assert.equal(error.message, "Required Red Alert 2 + Yuri's Revenge archives are missing: multimd.mix, ra2md.mix");
      return true;
    },
  );
  assert.equal(
    requiredFilesMessage(contentProfile('ra2'), ['ra2.mix']),
    'Required Red Alert 2 archives are missing: ra2.mix',
  );

  const checksums = { 'ra2.mix': [0x1], 'multi.mix': [] };
  await assert.rejects(loadGameResources(options(storedGame(), 'yr', { checksums }).options), ChecksumError);
  // A mod (or the served files) make it a log; a native shell skips the check.
  await loadGameResources(options(storedGame(), 'yr', { checksums, lenientChecksums: true }).options);
  await loadGameResources(options(storedGame(), 'yr', { checksums, nativeShell: true }).options);
});
