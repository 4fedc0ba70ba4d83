// The part of the browser's directory and file handle API that page storage
// uses. The origin-private file system implements it natively; the older
// storage kinds (database and cache) implement it in this folder, and the
// unit tests implement it in memory. Nothing here relies on listing order:
// entries() yields in whatever order the storage keeps.

export interface StorageWritable {
  write(data: Blob | Uint8Array | ArrayBuffer | string): Promise<void>;
  close(): Promise<void>;
  abort(reason?: unknown): Promise<void>;
}

export interface StorageFileHandle {
  readonly kind: 'file';
  readonly name: string;
  getFile(): Promise<File>;
  // Missing on storages that cannot write through a stream; the browser check
  // refuses such a storage.
  createWritable?: (options?: { keepExistingData?: boolean }) => Promise<StorageWritable>;
  // Missing on most browsers; WebKit takes (folder, name).
  move?: (...args: unknown[]) => Promise<void>;
}

export interface StorageDirectoryHandle {
  readonly kind: 'directory';
  readonly name: string;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<StorageDirectoryHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<StorageFileHandle>;
  removeEntry(name: string, options?: { recursive?: boolean }): Promise<void>;
  entries(): AsyncIterableIterator<[string, StorageHandle]>;
}

export type StorageHandle = StorageFileHandle | StorageDirectoryHandle;

// The origin-private file system's root, typed as the subset above.
export function asStorageDirectory(handle: FileSystemDirectoryHandle): StorageDirectoryHandle {
  return handle as unknown as StorageDirectoryHandle;
}

export async function listHandles(dir: StorageDirectoryHandle): Promise<StorageHandle[]> {
  const found: StorageHandle[] = [];
  for await (const [, handle] of dir.entries()) found.push(handle);
  return found;
}
