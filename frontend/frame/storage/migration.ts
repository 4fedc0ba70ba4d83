// Moving an older installation's files from a fallback storage kind into the
// native one, once, and the opening of page storage that runs it.
//
// The pending flag is set before the first file is copied and cleared when
// the copy ends either way, so a copy that the user interrupted (closed the
// window, reloaded) is recognised at the next start: native storage is then
// emptied and the copy starts over, rather than trusting a half-copied tree.
import type { StorageDirectoryHandle } from './handles';
import { MIGRATION_PENDING_KEY, StorageKey } from './local_prefs';
import { openStorage, type OpenedStorage } from './open_storage';
import { RealFileSystemDir } from './real_file_system_dir';
import type { StorageEnvironment } from './storage_kinds';

export const MIGRATING_FILE_MESSAGE = 'TS:storage_migrating_file';
const ESTIMATE_RESERVE = 5 * 1024 * 1024;

export type MigrationProgress = (messageKey: typeof MIGRATING_FILE_MESSAGE, targetPath: string) => void;

export type MigrationOutcome =
  | { use: 'native'; migrated: boolean }
  // Keep using the older storage (when it opened); `error` when a copy failed.
  | { use: 'fallback'; fallback?: OpenedStorage; error?: unknown };

async function entryNames(dir: StorageDirectoryHandle): Promise<string[]> {
  const names: string[] = [];
  for await (const [name] of dir.entries()) names.push(name);
  return names;
}

export async function clearStorage(root: StorageDirectoryHandle): Promise<void> {
  for (const name of await entryNames(root)) await root.removeEntry(name, { recursive: true });
}

// Whether the storage may hold `usage` more bytes: the copy needs about as
// much again as the fallback holds, so half of what is left must suffice.
export function estimateAllowsMigration(estimate: { usage?: number; quota?: number } | undefined): boolean {
  if (!estimate || typeof estimate.usage !== 'number' || typeof estimate.quota !== 'number') return true;
  return estimate.usage <= (estimate.quota - ESTIMATE_RESERVE) / 2;
}

export async function migrateToNative(
  native: OpenedStorage,
  env: StorageEnvironment,
  onProgress?: MigrationProgress,
): Promise<MigrationOutcome> {
  const { prefs, log } = env;
  if (prefs.getItem(MIGRATION_PENDING_KEY) !== undefined) {
    log.warn('A previous migration to native storage was interrupted; starting it again.');
    await clearStorage(native.root);
    prefs.removeItem(MIGRATION_PENDING_KEY);
  } else {
    if ((await entryNames(native.root)).length > 0) {
      log.info('Native storage appears to have content. Migration not attempted.');
      return { use: 'native', migrated: false };
    }
    if (prefs.getItem(StorageKey.LastGpuTier) === undefined) return { use: 'native', migrated: false };
  }

  let fallback: OpenedStorage;
  try {
    fallback = await openStorage(['fallback'], { ...env, kinds: env.kinds.filter((k) => k.name !== 'native') });
  } catch (error) {
    // Nothing to move from, and native storage works: use it.
    log.warn('No older storage could be opened; migration skipped.', error);
    return { use: 'native', migrated: false };
  }

  if (env.estimate) {
    let estimate: { usage?: number; quota?: number } | undefined;
    try {
      estimate = await env.estimate();
    } catch (error) {
      log.warn('The storage estimate is not available.', error);
    }
    if (!estimateAllowsMigration(estimate)) {
      log.warn('Migration to native storage skipped due to insufficient space estimate.');
      return { use: 'fallback', fallback };
    }
  }

  try {
    const source = new RealFileSystemDir(fallback.root, true);
    if (await source.containsEntry('cache')) await source.deleteDirectory('cache', true);
    prefs.setItem(MIGRATION_PENDING_KEY, '1');
    await copyTree(fallback.root, new RealFileSystemDir(native.root, true), '', onProgress);
  } catch (error) {
    log.error('Migration to native storage failed.', error);
    await clearStorage(native.root).catch((e: unknown) =>
      log.warn('Native storage could not be emptied after the failed migration.', e),
    );
    return { use: 'fallback', fallback, error };
  } finally {
    prefs.removeItem(MIGRATION_PENDING_KEY);
  }

  for (const kind of env.kinds) {
    if (kind.name === 'native' || !kind.available()) continue;
    await kind.destroy().catch((e: unknown) => log.warn(`The older storage "${kind.name}" could not be deleted.`, e));
  }
  log.info('Migration to native storage finished.');
  return { use: 'native', migrated: true };
}

// Older versions wrote U+200F (right-to-left mark) into some names; it has
// no place in a file name and is dropped on the way.
function cleanName(name: string): string {
  return name.replace(/\u200f/g, '');
}

async function copyTree(
  from: StorageDirectoryHandle,
  to: RealFileSystemDir,
  prefix: string,
  onProgress?: MigrationProgress,
): Promise<void> {
  for await (const [name, handle] of from.entries()) {
    const target = prefix + cleanName(name);
    onProgress?.(MIGRATING_FILE_MESSAGE, target);
    if (handle.kind === 'directory') {
      await to.getOrCreateDirectory(target);
      await copyTree(handle, to, `${target}/`, onProgress);
    } else {
      await to.writeFile(await handle.getFile(), target);
    }
  }
}

// Opens page storage for the game-resource phase: the native kind first
// (migrating an older installation's files into it), else the older kinds.
export async function openPageStorage(env: StorageEnvironment, onProgress?: MigrationProgress): Promise<OpenedStorage> {
  const first = await openStorage(['native', 'fallback'], env);
  if (first.kind !== 'native') return first;
  const outcome = await migrateToNative(first, env, onProgress);
  if (outcome.use === 'native') return outcome.migrated ? { ...first, dir: new RealFileSystemDir(first.root) } : first;
  return outcome.fallback ?? openStorage(['fallback'], env);
}
