// The seed: on the desktop host and in the native shells, page storage is a
// mirror of the host's game-resource store. At boot the page reads the
// store's manifest; when it changed since the last seed (the sentinel's
// fingerprint), every listed file is streamed from the host scheme into
// storage, files the old seed wrote that are no longer listed are deleted,
// and the page reloads once (per tab) so the copy's memory is released.
//
// Files are streamed, never held whole: a 2 GiB archive costs the page a
// chunk at a time. Paths from the manifest are normalised before they become
// storage paths; an unsafe one stops the seed.
import { gamePathKey, normalizeGamePath } from '../game_path';
import { log } from '../log';
import { FileNotFoundError } from '../storage/errors';
import { SHELL_SEED_RELOADED_KEY, StorageKey } from '../storage/local_prefs';
import { RealFileSystemDir } from '../storage/real_file_system_dir';
import { StorageFile } from '../storage/storage_layout';
import type { StorageDirectoryHandle } from '../storage/handles';
import { GameResSourceType, serializeGameResConfig } from './game_res_config';
import { BASE_REQUIRED_FILES } from './profiles';

const TAG = '[nativeShell]';
const MIB = 1024 * 1024;

export interface ManifestFile {
  path: string;
  size: number;
}

export interface GameResourceManifest {
  generation?: string;
  files: ManifestFile[];
}

export interface SeedSentinel {
  version: 1;
  fingerprint: string;
  files: ManifestFile[];
}

type KeyValueStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface SeedEnvironment {
  fetch(url: string, init?: RequestInit): Promise<Response>;
  // The page storage root (the origin-private file system), or undefined when
  // the page has none.
  storageRoot(): Promise<StorageDirectoryHandle | undefined>;
  localStorage?: KeyValueStore;
  sessionStorage?: KeyValueStore;
  // SHA-256 of the bytes; undefined when the page has no digest facility.
  sha256?: (bytes: Uint8Array) => Promise<ArrayBuffer>;
  progress(text: string): void;
  progressDone(): void;
  reload(): void;
}

export type SeedOutcome =
  | { kind: 'no-mount' }
  | { kind: 'already-seeded'; mount: string }
  | { kind: 'seeded'; mount: string; files: number; bytes: number; written: number; reloading: boolean };

export function isValidManifest(value: unknown): value is GameResourceManifest {
  if (!value || typeof value !== 'object') return false;
  const files = (value as { files?: unknown }).files;
  if (!Array.isArray(files)) return false;
  return files.every(
    (file) =>
      file !== null &&
      typeof file === 'object' &&
      typeof (file as ManifestFile).path === 'string' &&
      (file as ManifestFile).path.length > 0 &&
      Number.isSafeInteger((file as ManifestFile).size) &&
      (file as ManifestFile).size >= 0,
  );
}

// The JSON text the fingerprint is made of: the manifest reduced to paths and
// sizes in a fixed order, so the same store always gives the same text.
export function fingerprintText(manifest: GameResourceManifest): string {
  const files = manifest.files
    .map((file) => ({ path: file.path, size: file.size }))
    .sort((a, b) => a.path.localeCompare(b.path) || a.size - b.size);
  // Member order is part of the text: version, generation (when present), files.
  const record =
    manifest.generation !== undefined ? { version: 1, generation: manifest.generation, files } : { version: 1, files };
  return JSON.stringify(record);
}

export async function seedFingerprint(
  manifest: GameResourceManifest,
  sha256?: SeedEnvironment['sha256'],
): Promise<string> {
  const text = fingerprintText(manifest);
  if (!sha256) return `plain:${text}`;
  const digest = new Uint8Array(await sha256(new TextEncoder().encode(text)));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function seedProgressText(done: number, total: number): string {
  return `Preparing game files... ${Math.floor(done / MIB)} / ${Math.floor(total / MIB)} MB`;
}

// Where the host's store can be read: the desktop host's scheme, or the
// folders a native shell serves next to the page.
export function seedCandidateMounts(options: {
  desktopHost: boolean;
  nativeShell: boolean;
  gameResBaseUrl: string;
}): string[] {
  if (options.desktopHost) return [options.gameResBaseUrl];
  if (options.nativeShell) return ['/gameres', '/gameres-bundle'];
  return [];
}

async function findMount(
  env: SeedEnvironment,
  mounts: readonly string[],
): Promise<{ mount: string; manifest: GameResourceManifest } | undefined> {
  for (const mount of mounts) {
    const response = await env.fetch(`${mount}/manifest.json`, { cache: 'no-store' });
    if (response.status === 404) continue;
    if (!response.ok) throw new Error(`Shell game-resource manifest failed (${response.status})`);
    let manifest: unknown;
    try {
      manifest = JSON.parse(await response.text());
    } catch {
      log.info(`${TAG} Game-resource manifest at ${mount} is not JSON; skipped`);
      continue;
    }
    if (!isValidManifest(manifest)) {
      log.info(`${TAG} Game-resource manifest at ${mount} has no valid file list; skipped`);
      continue;
    }
    return { mount, manifest };
  }
  return undefined;
}

async function readSentinel(dir: RealFileSystemDir): Promise<SeedSentinel | undefined> {
  try {
    const file = await dir.getRawFile(StorageFile.seedSentinel, true);
    const value = JSON.parse(await file.text()) as Partial<SeedSentinel>;
    if (value?.version !== 1 || typeof value.fingerprint !== 'string' || !isValidManifest(value)) return undefined;
    return value as SeedSentinel;
  } catch (error) {
    if (!(error instanceof FileNotFoundError)) log.info(`${TAG} Seed sentinel unreadable; seeding again`, error);
    return undefined;
  }
}

async function storedSize(dir: RealFileSystemDir, path: string): Promise<number | undefined> {
  try {
    return (await dir.getRawFile(path)).size;
  } catch (error) {
    if (error instanceof FileNotFoundError) return undefined;
    throw error;
  }
}

function safePath(path: string): string {
  try {
    return normalizeGamePath(path);
  } catch {
    throw new Error(`Unsafe bundled game-resource path: ${path}`);
  }
}

export async function seedFromHost(env: SeedEnvironment, mounts: readonly string[]): Promise<SeedOutcome> {
  const found = await findMount(env, mounts);
  if (!found) {
    log.info(`${TAG} No user or bundled game-resource mount; continuing with normal resource selection`);
    return { kind: 'no-mount' };
  }
  const { mount, manifest } = found;
  const fingerprint = await seedFingerprint(manifest, env.sha256);

  const listed = new Set<string>();
  for (const file of manifest.files) {
    try {
      listed.add(gamePathKey(file.path));
    } catch {
      // refused below, when the file is reached
    }
  }
  const missingRequired = BASE_REQUIRED_FILES.filter((name) => !listed.has(name));
  if (missingRequired.length > 0) {
    log.warn(
      `${TAG} Game-resource import is incomplete (missing ${missingRequired.join(', ')}); the game-resource dialog stays available`,
    );
    env.localStorage?.removeItem(StorageKey.GameRes);
  } else {
    log.info(`${TAG} Base game resources are available from ${mount}`);
  }

  const rootHandle = await env.storageRoot();
  if (!rootHandle) throw new Error('Native shell requires Origin Private File System support to seed game resources');
  const dir = new RealFileSystemDir(rootHandle);

  const sentinel = await readSentinel(dir);
  const unchanged = sentinel?.fingerprint === fingerprint;
  if (unchanged && (await allPresent(dir, manifest.files))) {
    log.info(`${TAG} Game resources already seeded from ${mount}`);
    return { kind: 'already-seeded', mount };
  }

  const total = manifest.files.reduce((sum, file) => sum + file.size, 0);
  let done = 0;
  let written = 0;
  let writtenFiles = 0;
  try {
    for (const file of manifest.files) {
      const path = safePath(file.path);
      if (!(unchanged && (await storedSize(dir, path)) === file.size)) {
        const url = `${mount}/${path.split('/').map(encodeURIComponent).join('/')}`;
        const response = await env.fetch(url, { cache: 'no-store' });
        if (!response.ok) throw new Error(`Failed to fetch native game resource "${path}" (${response.status})`);
        if (!response.body) throw new Error(`Native game resource "${path}" returned an empty response body`);
        await dir.writeFile(response.body, path);
        written += file.size;
        writtenFiles += 1;
      }
      done += file.size;
      env.progress(seedProgressText(done, total));
    }
  } finally {
    env.progressDone();
  }

  if (missingRequired.length === 0) {
    env.localStorage?.setItem(StorageKey.GameRes, serializeGameResConfig({ source: GameResSourceType.Local }));
  }

  const current = new Set(manifest.files.map((file) => gamePathKey(file.path)));
  for (const old of sentinel?.files ?? []) {
    let path: string;
    try {
      path = normalizeGamePath(old.path);
    } catch {
      continue;
    }
    if (current.has(gamePathKey(path))) continue;
    await dir.deleteFile(path);
  }

  const next: SeedSentinel = { version: 1, fingerprint, files: manifest.files };
  try {
    await dir.writeFile(new TextEncoder().encode(JSON.stringify(next)), StorageFile.seedSentinel);
  } catch (error) {
    log.warn(`${TAG} Could not write the seed sentinel`, error);
  }
  log.info(`${TAG} Seeded ${manifest.files.length} files (${total} bytes, ${written} written) from ${mount}`);

  let reloading = false;
  if (writtenFiles > 0 && env.sessionStorage?.getItem(SHELL_SEED_RELOADED_KEY) === null) {
    env.sessionStorage.setItem(SHELL_SEED_RELOADED_KEY, '1');
    log.info(`${TAG} Fresh seed wrote ${writtenFiles} files; reloading once to reset memory high-water`);
    reloading = true;
    env.reload();
  }
  return { kind: 'seeded', mount, files: manifest.files.length, bytes: total, written, reloading };
}

async function allPresent(dir: RealFileSystemDir, files: readonly ManifestFile[]): Promise<boolean> {
  for (const file of files) {
    let path: string;
    try {
      path = normalizeGamePath(file.path);
    } catch {
      return false;
    }
    if ((await storedSize(dir, path)) !== file.size) return false;
  }
  return true;
}
