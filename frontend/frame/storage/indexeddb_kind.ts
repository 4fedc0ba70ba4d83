// The database storage kind of older installations: one database "fileSystem"
// with one auto-increment object store "entries". A folder is a record that
// maps each entry name to [record id, is-file]; a file is a record holding
// its bytes as a Blob. The root folder is the record with key 1, created
// when the store is empty.
//
// Every operation is one transaction, so a folder and its entries never
// disagree after a failure. A record that a folder names but that is gone
// answers "NotFoundError", which the browser check takes as a broken
// database.
import {
  bufferedWritable,
  notFoundError,
  type StorageDirectoryHandle,
  type StorageFileHandle,
  type StorageHandle,
  type StorageWritable,
} from './handles';

export const DATABASE_NAME = 'fileSystem';
const STORE = 'entries';
const ROOT_KEY = 1;

type FolderRecord = Map<string, [number, boolean]>;

function typeMismatch(): DOMException {
  return new DOMException('The path supplied exists, but was not an entry of requested type.', 'TypeMismatchError');
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new DOMException('The transaction was aborted', 'AbortError'));
  });
}

const connections = new Map<string, IDBDatabase>();

async function connect(name: string): Promise<IDBDatabase> {
  const known = connections.get(name);
  if (known) return known;
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => {
    if (!open.result.objectStoreNames.contains(STORE)) open.result.createObjectStore(STORE, { autoIncrement: true });
  };
  const db = await request(open);
  db.onversionchange = () => {
    db.close();
    connections.delete(name);
  };
  connections.set(name, db);
  return db;
}

export async function openDatabaseRoot(name: string): Promise<StorageDirectoryHandle> {
  const db = await connect(name);
  const tx = db.transaction(STORE, 'readwrite');
  const store = tx.objectStore(STORE);
  const root = await request(store.get(ROOT_KEY));
  if (root === undefined) {
    const count = await request(store.count());
    if (count > 0) throw notFoundError();
    store.put(new Map() as FolderRecord, ROOT_KEY);
  }
  await done(tx);
  return new DatabaseDirectory(db, ROOT_KEY, '');
}

export async function deleteDatabase(name: string): Promise<void> {
  connections.get(name)?.close();
  connections.delete(name);
  await request(indexedDB.deleteDatabase(name) as IDBRequest<unknown>);
}

// Runs `body` in one readwrite (or readonly) transaction and waits for it to
// commit.
async function inTransaction<T>(
  db: IDBDatabase,
  mode: IDBTransactionMode,
  body: (store: IDBObjectStore) => Promise<T>,
): Promise<T> {
  const tx = db.transaction(STORE, mode);
  const finished = done(tx);
  let result: T;
  try {
    result = await body(tx.objectStore(STORE));
  } catch (error) {
    try {
      tx.abort();
    } catch {
      // already finished
    }
    await finished.catch(() => undefined);
    throw error;
  }
  await finished;
  return result;
}

async function folder(store: IDBObjectStore, id: number): Promise<FolderRecord> {
  const record: unknown = await request(store.get(id));
  if (!(record instanceof Map)) throw notFoundError();
  return record as FolderRecord;
}

async function collect(store: IDBObjectStore, id: number, into: number[]): Promise<void> {
  into.push(id);
  const record: unknown = await request(store.get(id));
  if (record instanceof Map)
    for (const [childId] of (record as FolderRecord).values()) await collect(store, childId, into);
}

class DatabaseDirectory implements StorageDirectoryHandle {
  readonly kind = 'directory' as const;

  constructor(
    private readonly db: IDBDatabase,
    private readonly id: number,
    readonly name: string,
  ) {}

  getDirectoryHandle(name: string, options: { create?: boolean } = {}): Promise<StorageDirectoryHandle> {
    return this.child(name, false, options.create === true).then((id) => new DatabaseDirectory(this.db, id, name));
  }

  getFileHandle(name: string, options: { create?: boolean } = {}): Promise<StorageFileHandle> {
    return this.child(name, true, options.create === true).then(() => new DatabaseFile(this.db, this.id, name));
  }

  removeEntry(name: string, options: { recursive?: boolean } = {}): Promise<void> {
    return inTransaction(this.db, 'readwrite', async (store) => {
      const entries = await folder(store, this.id);
      const entry = entries.get(name);
      if (!entry) throw notFoundError();
      const [childId, isFile] = entry;
      if (!isFile && !options.recursive && (await folder(store, childId)).size > 0) {
        throw new DOMException('The directory is not empty.', 'InvalidModificationError');
      }
      const ids: number[] = [];
      await collect(store, childId, ids);
      for (const id of ids) store.delete(id);
      entries.delete(name);
      store.put(entries, this.id);
    });
  }

  async *entries(): AsyncIterableIterator<[string, StorageHandle]> {
    const entries = await inTransaction(this.db, 'readonly', (store) => folder(store, this.id));
    for (const [name, [childId, isFile]] of entries) {
      yield [name, isFile ? new DatabaseFile(this.db, this.id, name) : new DatabaseDirectory(this.db, childId, name)];
    }
  }

  private child(name: string, isFile: boolean, create: boolean): Promise<number> {
    checkName(name);
    return inTransaction(this.db, create ? 'readwrite' : 'readonly', async (store) => {
      const entries = await folder(store, this.id);
      const entry = entries.get(name);
      if (entry) {
        if (entry[1] !== isFile) throw typeMismatch();
        return entry[0];
      }
      if (!create) throw notFoundError();
      const id = Number(await request(store.add(isFile ? new Blob([]) : (new Map() as FolderRecord))));
      entries.set(name, [id, isFile]);
      store.put(entries, this.id);
      return id;
    });
  }
}

function checkName(name: string): void {
  if (name === '' || name === '.' || name === '..' || name.includes('/') || name.includes('\\'))
    throw new TypeError('Name is not allowed.');
}

class DatabaseFile implements StorageFileHandle {
  readonly kind = 'file' as const;

  constructor(
    private readonly db: IDBDatabase,
    private readonly parentId: number,
    readonly name: string,
  ) {}

  private async fileId(store: IDBObjectStore): Promise<number> {
    const entry = (await folder(store, this.parentId)).get(this.name);
    if (!entry || !entry[1]) throw notFoundError();
    return entry[0];
  }

  getFile(): Promise<File> {
    return inTransaction(this.db, 'readonly', async (store) => {
      const record: unknown = await request(store.get(await this.fileId(store)));
      if (!(record instanceof Blob)) throw notFoundError();
      return new File([record], this.name, { lastModified: record instanceof File ? record.lastModified : Date.now() });
    });
  }

  // The data is collected in memory and stored in one transaction on close,
  // so an aborted or failed write changes nothing.
  createWritable = async (options: { keepExistingData?: boolean } = {}): Promise<StorageWritable> =>
    bufferedWritable(options.keepExistingData ? [await this.getFile()] : [], async (parts) => {
      const file = new File(parts, this.name, { lastModified: Date.now() });
      await inTransaction(this.db, 'readwrite', async (store) => {
        store.put(file, await this.fileId(store));
      });
    });
}
