// The storage kinds the page can keep its files in, most preferred first:
// the origin-private file system ("native"), and two kinds that older
// installations of the web front end used ("indexeddb", "cache"), kept so
// their data can still be read and moved over. Each kind opens to the same
// directory handle API (handles.ts).
import { asStorageDirectory, type StorageDirectoryHandle } from './handles';
import { openDatabaseRoot, deleteDatabase, DATABASE_NAME } from './indexeddb_kind';
import { LocalPrefs } from './local_prefs';
import { openCacheRoot, deleteCacheStorage, CACHE_NAME } from './cache_kind';

export type StorageKindName = 'native' | 'indexeddb' | 'cache';

export interface StorageKind {
  readonly name: StorageKindName;
  available(): boolean;
  open(): Promise<StorageDirectoryHandle>;
  // Removes the kind's data and closes what open() opened (after a migration,
  // or when the database turned out broken).
  destroy(): Promise<void>;
}

// Where the page keeps local preferences and how it restarts itself; tests
// pass their own.
export interface StorageEnvironment {
  kinds: StorageKind[];
  prefs: LocalPrefs;
  estimate?: () => Promise<{ usage?: number; quota?: number }>;
  reload(): void;
  log: StorageLog;
}

export interface StorageLog {
  info(message: string): void;
  warn(message: string, error?: unknown): void;
  error(message: string, error?: unknown): void;
}

export const consoleLog: StorageLog = {
  info: (message) => console.info(`[Storage] ${message}`),
  warn: (message, error) =>
    error === undefined ? console.warn(`[Storage] ${message}`) : console.warn(`[Storage] ${message}`, error),
  error: (message, error) =>
    error === undefined ? console.error(`[Storage] ${message}`) : console.error(`[Storage] ${message}`, error),
};

function nativeKind(): StorageKind {
  return {
    name: 'native',
    available: () => typeof navigator !== 'undefined' && typeof navigator.storage?.getDirectory === 'function',
    open: async () => asStorageDirectory(await navigator.storage.getDirectory()),
    destroy: async () => {
      const root = asStorageDirectory(await navigator.storage.getDirectory());
      const names: string[] = [];
      for await (const [name] of root.entries()) names.push(name);
      for (const name of names) await root.removeEntry(name, { recursive: true });
    },
  };
}

function databaseKind(): StorageKind {
  return {
    name: 'indexeddb',
    available: () => typeof indexedDB !== 'undefined',
    open: () => openDatabaseRoot(DATABASE_NAME),
    destroy: () => deleteDatabase(DATABASE_NAME),
  };
}

function cacheKind(): StorageKind {
  return {
    name: 'cache',
    available: () => typeof caches !== 'undefined',
    open: () => openCacheRoot(CACHE_NAME),
    destroy: () => deleteCacheStorage(CACHE_NAME),
  };
}

export function browserEnvironment(): StorageEnvironment {
  return {
    kinds: [nativeKind(), databaseKind(), cacheKind()],
    prefs: new LocalPrefs(),
    estimate:
      typeof navigator !== 'undefined' && typeof navigator.storage?.estimate === 'function'
        ? () => navigator.storage.estimate()
        : undefined,
    reload: () => location.reload(),
    log: consoleLog,
  };
}
