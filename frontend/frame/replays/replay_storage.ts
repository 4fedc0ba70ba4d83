// Where replays are kept: a folder of page storage (ReplayStorageFileSystem)
// or memory (ReplayStorageMemStorage, for games that must not touch storage
// and for tests).
//
// Layout of a replay folder: one file per replay, named after the replay
// (`name` + ".ra2replay", prefixed "Unsaved_" while it is not kept), and the
// list "_index.json" (entries newest first). The list is a cache of what the
// folder holds: a corrupt list is reported, deleted and rebuilt from the
// files, and a rebuild (also on request) reconciles the two.
//
// Write failures become ReplayStorageError, except a full storage
// (StorageQuotaError), which passes through unchanged.
import { log as pageLog } from '../log';
import { FileNotFoundError, StorageQuotaError } from '../storage/errors';
import type { RealFileSystemDir } from '../storage/real_file_system_dir';
import { ReplayStorageError } from './errors';

export const REPLAY_EXTENSION = '.ra2replay';
export const UNSAVED_PREFIX = 'Unsaved_';
export const INDEX_FILE = '_index.json';

export interface ReplayListEntry {
  id: string;
  name: string;
  keep: boolean;
  timestamp: number;
}

export interface ReplayStorage {
  getManifest(rebuild?: boolean): Promise<ReplayListEntry[]>;
  saveManifest(list: readonly ReplayListEntry[]): Promise<void>;
  getReplayData(entry: ReplayListEntry): Promise<string>;
  hasReplayData(entry: ReplayListEntry): Promise<boolean>;
  saveReplayData(entry: ReplayListEntry, text: string): Promise<void>;
  deleteReplayData(entry: ReplayListEntry): Promise<void>;
}

export interface ReplayStoreLog {
  info(...parts: unknown[]): void;
  error(...parts: unknown[]): void;
}

export function replayFileName(entry: Pick<ReplayListEntry, 'name' | 'keep'>): string {
  return (entry.keep ? '' : UNSAVED_PREFIX) + entry.name + REPLAY_EXTENSION;
}

// File names compare as the storage compares them: without regard to case.
export function sameFileName(a: string, b: string): boolean {
  return a.toLocaleLowerCase('en-US') === b.toLocaleLowerCase('en-US');
}

export function newestFirst(a: ReplayListEntry, b: ReplayListEntry): number {
  if (a.timestamp !== b.timestamp) return b.timestamp - a.timestamp;
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function notFound(entry: ReplayListEntry, cause?: unknown): FileNotFoundError {
  return new FileNotFoundError(`Replay file "${entry.name}" not found.`, { cause });
}

// The list as stored, or an Error naming what is wrong with it.
export function parseReplayList(text: string): ReplayListEntry[] {
  const data: unknown = JSON.parse(text);
  if (!Array.isArray(data)) throw new Error('the replay list is not an array');
  return data.map((item: unknown, i) => {
    const e = item as Partial<ReplayListEntry> | null;
    if (
      !e ||
      typeof e.id !== 'string' ||
      typeof e.name !== 'string' ||
      typeof e.keep !== 'boolean' ||
      typeof e.timestamp !== 'number'
    )
      throw new Error(`entry ${i} is not a replay entry`);
    return { id: e.id, name: e.name, keep: e.keep, timestamp: e.timestamp };
  });
}

export interface FileSystemStorageOptions {
  log?: ReplayStoreLog;
  newId?: () => string;
  // Sanitizes the names of replay files that the rebuild finds.
  sanitizeName?: (name: string) => string;
}

export class ReplayStorageFileSystem implements ReplayStorage {
  private readonly log: ReplayStoreLog;
  private readonly newId: () => string;
  private readonly sanitizeName: (name: string) => string;

  constructor(
    private readonly dir: RealFileSystemDir,
    options: FileSystemStorageOptions = {},
  ) {
    this.log = options.log ?? pageLog;
    this.newId = options.newId ?? (() => crypto.randomUUID());
    this.sanitizeName = options.sanitizeName ?? ((name) => name);
  }

  async getManifest(rebuild = false): Promise<ReplayListEntry[]> {
    let list: ReplayListEntry[] = [];
    let text: string | undefined;
    try {
      text = await (await this.dir.getRawFile(INDEX_FILE)).text();
    } catch (e) {
      if (!(e instanceof FileNotFoundError)) throw e;
    }
    if (text !== undefined) {
      try {
        list = parseReplayList(text);
      } catch (e) {
        this.log.error(`[ReplayStorage] The replay index is corrupt and is rebuilt (${messageOf(e)})`);
        await this.dir.deleteFile(INDEX_FILE);
        rebuild = true;
      }
    } else {
      rebuild = true;
    }
    return rebuild ? this.rebuild(list) : list;
  }

  async saveManifest(list: readonly ReplayListEntry[]): Promise<void> {
    try {
      await this.dir.writeFile(new TextEncoder().encode(JSON.stringify(list)), INDEX_FILE);
    } catch (e) {
      if (e instanceof StorageQuotaError) throw e;
      throw new ReplayStorageError(`Failed to save manifest (${messageOf(e)})`, { cause: e });
    }
  }

  async getReplayData(entry: ReplayListEntry): Promise<string> {
    try {
      return await (await this.dir.getRawFile(replayFileName(entry))).text();
    } catch (e) {
      if (e instanceof FileNotFoundError) throw notFound(entry, e);
      throw e;
    }
  }

  hasReplayData(entry: ReplayListEntry): Promise<boolean> {
    return this.dir.containsEntry(replayFileName(entry));
  }

  async saveReplayData(entry: ReplayListEntry, text: string): Promise<void> {
    const fileName = replayFileName(entry);
    try {
      await this.dir.writeFile(new TextEncoder().encode(text), fileName);
    } catch (e) {
      if (e instanceof StorageQuotaError) throw e;
      throw new ReplayStorageError(`Failed to save replay file "${fileName}" (${messageOf(e)})`, { cause: e });
    }
  }

  deleteReplayData(entry: ReplayListEntry): Promise<void> {
    return this.dir.deleteFile(replayFileName(entry));
  }

  // Reconciles the list with the replay files of the folder.
  private async rebuild(list: ReplayListEntry[]): Promise<ReplayListEntry[]> {
    const files = (await this.dir.getEntries()).filter((name) => name.toLowerCase().endsWith(REPLAY_EXTENSION));
    if (files.length === list.length) return list;
    this.log.info('Rebuilding replay index...');
    const listed = list.filter((entry) => files.some((file) => sameFileName(file, replayFileName(entry))));
    this.log.info(`Removed ${list.length - listed.length} orphaned entries from index`);
    const added: ReplayListEntry[] = [];
    for (const file of files) {
      if (listed.some((entry) => sameFileName(file, replayFileName(entry)))) continue;
      const keep = !file.startsWith(UNSAVED_PREFIX);
      const bare = file.slice(keep ? 0 : UNSAVED_PREFIX.length, file.length - REPLAY_EXTENSION.length);
      const timestamp = (await this.dir.getRawFile(file, true)).lastModified;
      added.push({ id: this.newId(), name: this.sanitizeName(bare), keep, timestamp });
    }
    this.log.info(`Added ${added.length} new entries to replay index`);
    const rebuilt = [...listed, ...added].sort(newestFirst);
    try {
      await this.saveManifest(rebuilt);
    } catch (e) {
      if (!(e instanceof StorageQuotaError)) throw e;
      this.log.error(`[ReplayStorage] The rebuilt replay index could not be written (${e.message})`);
    }
    this.log.info('Rebuild finished.');
    return rebuilt;
  }
}

// Replays in memory. `quotaBytes` bounds the replay texts held at once (as
// UTF-16 code units), for games that must not grow without limit.
export class ReplayStorageMemStorage implements ReplayStorage {
  private list: ReplayListEntry[] = [];
  private readonly files = new Map<string, string>();

  constructor(private readonly options: { quotaBytes?: number } = {}) {}

  async getManifest(): Promise<ReplayListEntry[]> {
    return this.list.map((entry) => ({ ...entry }));
  }

  async saveManifest(list: readonly ReplayListEntry[]): Promise<void> {
    this.list = list.map((entry) => ({ ...entry }));
  }

  async getReplayData(entry: ReplayListEntry): Promise<string> {
    const text = this.files.get(this.key(entry));
    if (text === undefined) throw notFound(entry);
    return text;
  }

  async hasReplayData(entry: ReplayListEntry): Promise<boolean> {
    return this.files.has(this.key(entry));
  }

  async saveReplayData(entry: ReplayListEntry, text: string): Promise<void> {
    const key = this.key(entry);
    if (this.options.quotaBytes !== undefined) {
      let used = text.length;
      for (const [other, data] of this.files) if (other !== key) used += data.length;
      if (used > this.options.quotaBytes) throw new StorageQuotaError();
    }
    this.files.set(key, text);
  }

  async deleteReplayData(entry: ReplayListEntry): Promise<void> {
    this.files.delete(this.key(entry));
  }

  private key(entry: ReplayListEntry): string {
    return replayFileName(entry).toLocaleLowerCase('en-US');
  }
}
