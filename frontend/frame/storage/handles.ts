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

// What the storage kinds written here raise for an entry that is not there,
// as the browser's own file system words it.
export function notFoundError(): DOMException {
  return new DOMException(
    'A requested file or directory could not be found at the time an operation was processed.',
    'NotFoundError',
  );
}

// A writable that collects the data in memory and hands it to `store` on
// close, so an aborted or failed write changes nothing. `parts` is what the
// file starts with (its old contents when those are kept).
export function bufferedWritable(parts: BlobPart[], store: (parts: BlobPart[]) => Promise<void>): StorageWritable {
  let open = true;
  return {
    write: async (data) => {
      if (!open) throw new TypeError('The stream is closed.');
      parts.push(data instanceof Uint8Array ? data.slice() : (data as BlobPart));
    },
    close: async () => {
      if (!open) throw new TypeError('The stream is closed.');
      open = false;
      await store(parts);
    },
    abort: async () => {
      open = false;
      parts.length = 0;
    },
  };
}

// The origin-private file system's root, typed as the subset above.
export function asStorageDirectory(handle: FileSystemDirectoryHandle): StorageDirectoryHandle {
  return handle as unknown as StorageDirectoryHandle;
}

export async function listHandles(dir: StorageDirectoryHandle): Promise<StorageHandle[]> {
  const found: StorageHandle[] = [];
  for await (const [, handle] of dir.entries()) found.push(handle);
  return found;
}
