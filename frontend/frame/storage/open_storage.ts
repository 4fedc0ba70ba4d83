// Opening page storage: try the storage kinds in order of preference, prove
// each with a small write (the browser check), and use the first that works.
import { IOError, NoStorageError, isNotFoundError, isQuotaError } from './errors';
import type { StorageDirectoryHandle } from './handles';
import { StorageKey } from './local_prefs';
import { RealFileSystemDir } from './real_file_system_dir';
import type { StorageEnvironment, StorageKind, StorageKindName } from './storage_kinds';

export const BROWSER_CHECK_FILE = '_browsercheck.tmp';

// What the caller asks for: the native kind, the older (fallback) kinds, or
// both in the given order.
export type StorageRequest = 'native' | 'fallback';

export interface OpenedStorage {
  kind: StorageKindName;
  root: StorageDirectoryHandle;
  // The root wrapper; sub-folder wrappers from it share its name index.
  dir: RealFileSystemDir;
}

// Raised by the check when the kind cannot be used at all.
class UnusableStorage extends Error {}

export function candidateKinds(request: readonly StorageRequest[], env: StorageEnvironment): StorageKind[] {
  const native = env.kinds.find((k) => k.name === 'native');
  const nativeAvailable = native !== undefined && native.available();
  const out: StorageKind[] = [];
  for (const asked of request) {
    if (asked === 'native' && nativeAvailable) out.push(native);
    if (asked === 'fallback' || !nativeAvailable) {
      for (const kind of env.kinds) if (kind.name !== 'native' && kind.available()) out.push(kind);
    }
  }
  return out.filter((kind, i) => out.indexOf(kind) === i);
}

export async function openStorage(request: readonly StorageRequest[], env: StorageEnvironment): Promise<OpenedStorage> {
  for (const kind of candidateKinds(request, env)) {
    env.log.info(`Loading storage adapter "${kind.name}"...`);
    try {
      const root = await kind.open();
      await browserCheck(kind, root, env);
      env.log.info(`Storage adapter "${kind.name}" loaded successfully.`);
      return { kind: kind.name, root, dir: new RealFileSystemDir(root) };
    } catch (error) {
      env.log.warn(`Storage adapter "${kind.name}" could not be used.`, error);
      if (kind.name === 'indexeddb' && isNotFoundError(error)) await resetDatabase(kind, env);
    }
  }
  throw new NoStorageError();
}

// Creates, writes and removes a small file. A full storage, a storage that
// cannot write through a stream, and a broken database make the kind
// unusable; anything else is only logged, since some storages fail the
// check's details and still work.
async function browserCheck(kind: StorageKind, root: StorageDirectoryHandle, env: StorageEnvironment): Promise<void> {
  let created = false;
  try {
    const handle = await root.getFileHandle(BROWSER_CHECK_FILE, { create: true });
    created = true;
    if (typeof handle.createWritable !== 'function')
      throw new UnusableStorage('createWritable is not supported on this file handle.');
    const writable = await handle.createWritable();
    try {
      await writable.write(new TextEncoder().encode('ok'));
      await writable.close();
    } catch (error) {
      await writable.abort(error).catch(() => undefined);
      throw error;
    }
    const file = await handle.getFile();
    if (file.name !== handle.name)
      env.log.warn(`Browser check: the file handle is named "${handle.name}" but its file "${file.name}".`);
    created = false;
    await root.removeEntry(BROWSER_CHECK_FILE);
  } catch (error) {
    // Do not leave the check's file behind in a storage that failed it.
    if (created) await root.removeEntry(BROWSER_CHECK_FILE).catch(() => undefined);
    if (error instanceof UnusableStorage) throw new IOError(error.message);
    if (isQuotaError(error)) throw error;
    if (kind.name === 'indexeddb' && isNotFoundError(error)) throw error;
    env.log.warn(`Browser check of storage adapter "${kind.name}" failed.`, error);
  }
}

// The database lost records that its folders still name: delete it, forget
// the game-resource choice so that the import runs again, and reload.
async function resetDatabase(kind: StorageKind, env: StorageEnvironment): Promise<void> {
  env.log.warn('The storage database is damaged; deleting it and reloading the page.');
  await kind.destroy().catch((e: unknown) => env.log.warn('The storage database could not be deleted.', e));
  env.prefs.removeItem(StorageKey.GameRes);
  env.reload();
}
