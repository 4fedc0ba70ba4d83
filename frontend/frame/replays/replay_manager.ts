// ReplayManager: the replay list and the replay files behind it, over one
// storage back end (replay_storage.ts).
//
// - Names become file names, so every name that enters the store (a saved
//   replay's default name, a kept replay's new name, an imported file's name)
//   is sanitized first: each of < > : " / \ | ? * becomes "_".
// - At most 50 replays that the user has not kept stay in the store: saving
//   an unkept replay when 50 are there deletes the oldest unkept ones, so 50
//   remain after the insertion. Kept replays are never pruned.
// - Saving writes the replay's file before the list, and prunes only after
//   the list is written: a failure on the way leaves at worst a file without
//   an entry, which the next rebuild lists again, never an entry without its file.
// - Changes run one at a time, in call order: each reads the list, changes
//   files and writes the list, so two saves side by side (an autosave and the
//   end of a match) would otherwise each drop the other's entry.
// - The engine reads the replay bytes (ReplayCodec): header fields, and the
//   same replay under a new name and time.
import type { EngineDoor, ReplayHeaderData } from '../../engine/engine_module';
import { FileNotFoundError } from '../storage/errors';
import { ReplayExistsError, ReplayNotInitializedError } from './errors';
import { replayFileName, sameFileName, type ReplayListEntry, type ReplayStorage } from './replay_storage';

export const MAX_UNKEPT_REPLAYS = 50;

// What the store needs of the engine's replay reader.
export interface ReplayCodec {
  parseHeader(text: string): ReplayHeaderData;
  // The replay under `name` (sanitized) saved at `timestamp` (ms), as text.
  rename(text: string, name: string, timestamp: number): string;
  sanitizeName(name: string): string;
}

export function engineReplayCodec(
  door: Pick<EngineDoor, 'parseReplayHeader' | 'renameReplay' | 'sanitizeReplayName'>,
): ReplayCodec {
  return {
    parseHeader: (text) => door.parseReplayHeader(text),
    rename: (text, name, timestamp) => door.renameReplay(text, name, timestamp),
    sanitizeName: (name) => door.sanitizeReplayName(name),
  };
}

// A replay ready to be stored: its display name, saving time (ms) and text.
export interface SavableReplay {
  name: string;
  timestamp: number;
  serialize(): string;
}

export interface LoadedReplay {
  entry: ReplayListEntry;
  header: ReplayHeaderData;
  text: string;
}

// A file as the page's file pickers hand it over.
export interface ReplayImportFile {
  name: string;
  lastModified: number;
  text(): Promise<string>;
}

const NUMBER_SUFFIX = / \(\d+\)$/;

export class ReplayManager {
  private readonly newId: () => string;
  private queue: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly storage: ReplayStorage,
    private readonly codec: ReplayCodec,
    options: { newId?: () => string } = {},
  ) {
    this.newId = options.newId ?? (() => crypto.randomUUID());
  }

  loadList(rebuild = false): Promise<ReplayListEntry[]> {
    return this.storage.getManifest(rebuild);
  }

  loadSerializedReplay(entry: ReplayListEntry): Promise<string> {
    return this.storage.getReplayData(entry);
  }

  async loadReplay(entry: ReplayListEntry): Promise<LoadedReplay> {
    const text = await this.storage.getReplayData(entry);
    return { entry, header: this.codec.parseHeader(text), text };
  }

  // Stores the replay and gives its new id.
  saveReplay(replay: SavableReplay, keep: boolean): Promise<string> {
    return this.serialized(() => this.save(replay, keep));
  }

  private async save(replay: SavableReplay, keep: boolean): Promise<string> {
    const cleanName = this.codec.sanitizeName(replay.name ?? '');
    if (!cleanName) throw new ReplayNotInitializedError();
    const text = replay.serialize();
    const list = await this.storage.getManifest();
    const entry: ReplayListEntry = { id: this.newId(), name: cleanName, keep, timestamp: replay.timestamp };
    const base = cleanName.replace(NUMBER_SUFFIX, '');
    for (let n = 2; await this.nameTaken(list, entry); n++) entry.name = `${base} (${n})`;

    const unkeptRoom = keep ? MAX_UNKEPT_REPLAYS : MAX_UNKEPT_REPLAYS - 1;
    let unkept = 0;
    const pruned: ReplayListEntry[] = [];
    const kept: ReplayListEntry[] = [];
    for (const other of list) {
      if (!other.keep && ++unkept > unkeptRoom) pruned.push(other);
      else kept.push(other);
    }
    await this.storage.saveReplayData(
      entry,
      entry.name === cleanName ? text : this.codec.rename(text, entry.name, entry.timestamp),
    );
    await this.storage.saveManifest([entry, ...kept]);
    for (const old of pruned) await this.storage.deleteReplayData(old);
    return entry.id;
  }

  // Keeps the replay `id` under `name` (sanitized).
  keepReplay(id: string, name: string): Promise<ReplayListEntry> {
    return this.serialized(() => this.keep(id, name));
  }

  private async keep(id: string, name: string): Promise<ReplayListEntry> {
    const list = await this.storage.getManifest();
    const index = list.findIndex((entry) => entry.id === id);
    const entry = list[index];
    if (!entry) throw new FileNotFoundError(`Replay file "${name}" not found.`);
    const target: ReplayListEntry = { ...entry, name: this.codec.sanitizeName(name), keep: true };
    if (!target.name) throw new ReplayNotInitializedError();
    const sameFile = sameFileName(replayFileName(entry), replayFileName(target));
    if (!sameFile && (await this.nameTaken(list, target))) throw new ReplayExistsError(target.name);
    const text = await this.storage.getReplayData(entry);
    await this.storage.saveReplayData(target, this.codec.rename(text, target.name, entry.timestamp));
    const updated = list.slice();
    updated[index] = target;
    await this.storage.saveManifest(updated);
    if (!sameFile) await this.storage.deleteReplayData(entry);
    return target;
  }

  deleteReplay(entry: ReplayListEntry): Promise<void> {
    return this.serialized(() => this.delete(entry));
  }

  private async delete(entry: ReplayListEntry): Promise<void> {
    const list = await this.storage.getManifest();
    await this.storage.saveManifest(list.filter((other) => other.id !== entry.id));
    await this.storage.deleteReplayData(entry);
  }

  // Reads a replay file, names it after the file (without its extension),
  // dates it by the file's modification time and stores it as kept. A file
  // that is not a replay is refused with the reader's ReplayFormatError.
  async importReplay(file: ReplayImportFile): Promise<string> {
    const text = await file.text();
    const dot = file.name.lastIndexOf('.');
    const name = dot > 0 ? file.name.slice(0, dot) : file.name;
    const cleanName = this.codec.sanitizeName(name);
    const renamed = this.codec.rename(text, cleanName, file.lastModified);
    return this.saveReplay({ name: cleanName, timestamp: file.lastModified, serialize: () => renamed }, true);
  }

  private serialized<T>(operation: () => Promise<T>): Promise<T> {
    const result = this.queue.then(operation, operation);
    this.queue = result.catch(() => undefined);
    return result;
  }

  private async nameTaken(list: readonly ReplayListEntry[], entry: ReplayListEntry): Promise<boolean> {
    const fileName = replayFileName(entry);
    if (list.some((other) => other.id !== entry.id && sameFileName(replayFileName(other), fileName))) return true;
    return this.storage.hasReplayData(entry);
  }
}
