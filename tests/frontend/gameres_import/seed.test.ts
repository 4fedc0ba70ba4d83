import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import {
  fingerprintText,
  seedFingerprint,
  seedFromHost,
  seedProgressText,
  type SeedEnvironment,
} from '../../../frontend/frame/gameres_import/seed';
import { MemoryStorage } from '../fakes/memory_storage';

const MOUNT = 'gameres://localhost';

class FakeHost {
  files = new Map<string, string>();
  generation = 'import-1';
  manifestStatus = 200;
  manifestBody: string | undefined;
  fetched: string[] = [];

  manifest(): string {
    return (
      this.manifestBody ??
      JSON.stringify({
        generation: this.generation,
        files: [...this.files].map(([path, body]) => ({ path, size: body.length })),
      })
    );
  }

  fetch = async (url: string): Promise<Response> => {
    if (!url.startsWith(`${MOUNT}/`)) return new Response('', { status: 404 });
    const path = decodeURIComponent(url.slice(MOUNT.length + 1));
    if (path === 'manifest.json') return new Response(this.manifest(), { status: this.manifestStatus });
    this.fetched.push(path);
    const body = this.files.get(path);
    return body === undefined ? new Response('missing', { status: 404 }) : new Response(body);
  };
}

class MapStore {
  values = new Map<string, string>();
  getItem = (key: string) => this.values.get(key) ?? null;
  setItem = (key: string, value: string) => void this.values.set(key, value);
  removeItem = (key: string) => void this.values.delete(key);
}

function environment(host: FakeHost, storage: MemoryStorage) {
  const local = new MapStore();
  const session = new MapStore();
  const progress: string[] = [];
  let reloads = 0;
  let overlayRemoved = 0;
  const env: SeedEnvironment = {
    fetch: host.fetch,
    storageRoot: async () => storage.root,
    localStorage: local,
    sessionStorage: session,
    sha256: async (bytes) => {
      const digest = createHash('sha256').update(bytes).digest();
      return digest.buffer.slice(digest.byteOffset, digest.byteOffset + digest.byteLength);
    },
    progress: (text) => void progress.push(text),
    progressDone: () => void (overlayRemoved += 1),
    reload: () => void (reloads += 1),
  };
  return { env, local, session, progress, reloads: () => reloads, overlayRemoved: () => overlayRemoved };
}

function gameHost(): FakeHost {
  const host = new FakeHost();
  host.files.set('ra2.mix', 'RA2-ARCHIVE');
  host.files.set('language.mix', 'LANG');
  host.files.set('multi.mix', 'MULTI');
  host.files.set('Maps/Tour.map', 'map');
  return host;
}

async function stored(storage: MemoryStorage, path: string): Promise<string | undefined> {
  const { RealFileSystemDir } = await import('../../../frontend/frame/storage/real_file_system_dir');
  try {
    return await (await new RealFileSystemDir(storage.root).getRawFile(path)).text();
  } catch {
    return undefined;
  }
}

test('a first seed copies every file, saves the local source, writes the sentinel and reloads once per tab', async () => {
  const host = gameHost();
  const storage = new MemoryStorage();
  const first = environment(host, storage);
  const outcome = await seedFromHost(first.env, [MOUNT]);
  assert.deepEqual(outcome, { kind: 'seeded', mount: MOUNT, files: 4, bytes: 23, written: 23, reloading: true });
  assert.equal(await stored(storage, 'ra2.mix'), 'RA2-ARCHIVE');
  assert.equal(await stored(storage, 'Maps/Tour.map'), 'map');
  assert.equal(first.local.getItem('_r_gameRes'), '2');
  assert.equal(first.session.getItem('shellSeedReloaded'), '1');
  assert.equal(first.reloads(), 1);
  assert.equal(first.overlayRemoved(), 1);
  assert.equal(first.progress.at(-1), 'Preparing game files... 0 / 0 MB');
  const sentinel = JSON.parse((await stored(storage, '.ra2-shell-seed-sentinel.json'))!);
  assert.equal(sentinel.version, 1);
  assert.match(sentinel.fingerprint, /^[0-9a-f]{64}$/);

  // Same tab, same store: nothing is fetched again and the page does not reload.
  host.fetched = [];
  const again = await seedFromHost({ ...first.env, reload: () => assert.fail('no reload') }, [MOUNT]);
  assert.equal(again.kind, 'already-seeded');
  assert.deepEqual(host.fetched, []);
});

test('a new host import refetches every file even when sizes match and deletes vanished ones', async () => {
  const host = gameHost();
  const storage = new MemoryStorage();
  await seedFromHost(environment(host, storage).env, [MOUNT]);

  host.generation = 'import-2';
  host.files.delete('Maps/Tour.map');
  host.files.set('ra2.mix', 'RA2-CHANGED'); // same size
  host.fetched = [];
  const next = environment(host, storage);
  next.session.setItem('shellSeedReloaded', '1');
  const outcome = await seedFromHost(next.env, [MOUNT]);
  assert.equal(outcome.kind, 'seeded');
  assert.deepEqual(host.fetched.sort(), ['language.mix', 'multi.mix', 'ra2.mix']);
  assert.equal(await stored(storage, 'ra2.mix'), 'RA2-CHANGED');
  assert.equal(await stored(storage, 'Maps/Tour.map'), undefined);
  assert.equal(next.reloads(), 0, 'the tab already reloaded once');
});

test('an unchanged store with a file missing from storage copies only that file', async () => {
  const host = gameHost();
  const storage = new MemoryStorage();
  await seedFromHost(environment(host, storage).env, [MOUNT]);
  const { RealFileSystemDir } = await import('../../../frontend/frame/storage/real_file_system_dir');
  await new RealFileSystemDir(storage.root).deleteFile('multi.mix');
  host.fetched = [];
  await seedFromHost(environment(host, storage).env, [MOUNT]);
  assert.deepEqual(host.fetched, ['multi.mix']);
});

test('a store without ra2.mix is still seeded and the saved source is removed', async () => {
  const host = gameHost();
  host.files.delete('ra2.mix');
  const storage = new MemoryStorage();
  const env = environment(host, storage);
  env.local.setItem('_r_gameRes', '2');
  const outcome = await seedFromHost(env.env, [MOUNT]);
  assert.equal(outcome.kind, 'seeded');
  assert.equal(await stored(storage, 'language.mix'), 'LANG');
  assert.equal(env.local.getItem('_r_gameRes'), null);
});

test('mounts, manifests and paths the seed refuses', async (t) => {
  const storage = new MemoryStorage();
  await t.test('no candidate answers', async () => {
    const host = gameHost();
    assert.deepEqual(await seedFromHost(environment(host, storage).env, ['/gameres', '/gameres-bundle']), {
      kind: 'no-mount',
    });
  });
  const cases: Array<[string, (host: FakeHost) => void, RegExp | 'no-mount']> = [
    [
      'a failing status stops the boot',
      (h) => void (h.manifestStatus = 500),
      /^Shell game-resource manifest failed \(500\)$/,
    ],
    ['a body that is not JSON is skipped', (h) => void (h.manifestBody = '<html>'), 'no-mount'],
    ['a negative size is skipped', (h) => void (h.manifestBody = '{"files":[{"path":"a","size":-1}]}'), 'no-mount'],
    ['an empty path is skipped', (h) => void (h.manifestBody = '{"files":[{"path":"","size":1}]}'), 'no-mount'],
    [
      'an unsafe path',
      (h) => void (h.manifestBody = '{"files":[{"path":"../evil.mix","size":1}]}'),
      /^Unsafe bundled game-resource path: \.\.\/evil\.mix$/,
    ],
    [
      'a missing file',
      (h) => void (h.manifestBody = '{"files":[{"path":"gone.mix","size":1}]}'),
      /^Failed to fetch native game resource "gone.mix" \(404\)$/,
    ],
  ];
  for (const [name, change, expected] of cases) {
    await t.test(name, async () => {
      const host = gameHost();
      change(host);
      const run = seedFromHost(environment(host, new MemoryStorage()).env, [MOUNT]);
      if (expected === 'no-mount') assert.deepEqual(await run, { kind: 'no-mount' });
      else await assert.rejects(run, { message: expected });
    });
  }
  await t.test('no origin-private file system', async () => {
    const env = environment(gameHost(), storage).env;
    await assert.rejects(seedFromHost({ ...env, storageRoot: async () => undefined }, [MOUNT]), {
      message: /^Native shell requires Origin Private File System support to seed game resources$/,
    });
  });
});

test('the fingerprint text is ordered and carries the generation only when there is one', async () => {
  const files = [
    { path: 'b.mix', size: 2 },
    { path: 'a.mix', size: 9 },
    { path: 'a.mix', size: 1 },
  ];
  assert.equal(
    fingerprintText({ files }),
    '{"version":1,"files":[{"path":"a.mix","size":1},{"path":"a.mix","size":9},{"path":"b.mix","size":2}]}',
  );
  assert.equal(fingerprintText({ generation: 'g', files: [] }), '{"version":1,"generation":"g","files":[]}');
  assert.equal(await seedFingerprint({ files: [] }), 'plain:{"version":1,"files":[]}');
  assert.equal(seedProgressText(3 * 1048576 - 1, 10 * 1048576), 'Preparing game files... 2 / 10 MB');
});
