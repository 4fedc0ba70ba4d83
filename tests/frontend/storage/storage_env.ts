// A storage environment over in-memory storages, with recorded logs.
import { LocalPrefs } from '../../../frontend/frame/storage/local_prefs';
import type { StorageEnvironment, StorageKind, StorageKindName } from '../../../frontend/frame/storage/storage_kinds';
import type { StorageDirectoryHandle } from '../../../frontend/frame/storage/handles';
import { MemoryStorage } from '../fakes/memory_storage';

export interface TestKind extends StorageKind {
  storage?: MemoryStorage;
  destroyed: number;
  openError?: unknown;
}

export function memoryKind(name: StorageKindName, storage?: MemoryStorage, openError?: unknown): TestKind {
  const kind: TestKind = {
    name,
    storage,
    destroyed: 0,
    openError,
    available: () => kind.storage !== undefined,
    open: async (): Promise<StorageDirectoryHandle> => {
      if (kind.openError) throw kind.openError;
      return kind.storage!.root;
    },
    destroy: async () => {
      kind.destroyed += 1;
      kind.storage = undefined;
    },
  };
  return kind;
}

export function memoryPrefs(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const warnings: string[] = [];
  const store = {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
    removeItem: (k: string) => void values.delete(k),
  };
  return {
    values,
    warnings,
    prefs: new LocalPrefs(
      () => store,
      (m) => warnings.push(m),
    ),
  };
}

export function testEnvironment(
  kinds: TestKind[],
  prefsInit: Record<string, string> = {},
  estimate?: { usage: number; quota: number },
) {
  const logs: string[] = [];
  const { values, prefs } = memoryPrefs(prefsInit);
  let reloads = 0;
  const env: StorageEnvironment = {
    kinds,
    prefs,
    estimate: estimate ? async () => estimate : undefined,
    reload: () => void (reloads += 1),
    log: {
      info: (m) => logs.push(`info: ${m}`),
      warn: (m) => logs.push(`warn: ${m}`),
      error: (m) => logs.push(`error: ${m}`),
    },
  };
  return { env, logs, values, reloads: () => reloads };
}
