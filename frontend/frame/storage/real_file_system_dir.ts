// RealFileSystemDir: the one door through which the front end reads and
// writes page storage.
//
// Model:
// - Browser storage compares names exactly, but game data and mods spell the
//   same file in every case. By default a wrapper resolves names without
//   regard to case: each folder gets an index from the lower-cased name to
//   the first entry of that name in listing order ("first listed wins"). A
//   folder is listed once; every write, creation and deletion made through
//   this wrapper (or one sharing its cache) updates the cached listing and
//   drops the index built from it, and a change whose outcome is unknown (a
//   failed call) drops the listing too. Listing a folder again after every
//   write would make filling a folder quadratic, and listing is slow in the
//   web views (WebKit takes about 0.4 ms an entry). The cache assumes that
//   only this page changes the folders while it runs; all access to one
//   storage should go through one root wrapper and the sub-folder wrappers
//   it hands out, which share the cache.
// - Listing order is whatever the storage keeps; nothing here depends on it
//   beyond the case-twin rule above.
// - A file larger than a part is stored as parts (large_file_parts.ts); reads
//   join them, deletes remove them, writes of the whole file replace them.
// - Every failure leaves as FileNotFoundError, NameNotAllowedError, IOError or
//   StorageQuotaError (errors.ts).
// - A failed write leaves no partial file: the stream is aborted, and a file
//   that the write created is removed again.
import { FileNotFoundError, IOError, mapStorageError } from './errors';
import type { StorageDirectoryHandle, StorageFileHandle, StorageHandle, StorageWritable } from './handles';
import { wholeFileName } from './large_file_parts';
import { lookupKey, normalizeStoragePath, storageSegments } from './storage_path';

export interface IndexEntry {
  name: string; // as stored
  kind: 'file' | 'directory';
}

interface ListedEntry extends IndexEntry {
  key: string; // lower-cased name
}

interface PartEntry {
  name: string;
  index: number;
}

// Bytes with the name they were opened under (the caller's spelling).
export interface StoredFile {
  filename: string;
  bytes: Uint8Array;
}

// What writeFile accepts: a platform file or blob, raw bytes, or any object
// with a file name and its bytes (the engine's virtual files).
// A ReadableStream is written chunk by chunk as it arrives, so a file fetched
// from the host never has to be held whole in memory.
export type WritableSource =
  File | Blob | Uint8Array | ArrayBuffer | ReadableStream<Uint8Array> | { filename: string; getBytes(): Uint8Array };

interface FolderState {
  handle?: StorageDirectoryHandle;
  listing?: ListedEntry[];
  // Built from the listing when first needed, dropped with every change.
  byKey?: Map<string, ListedEntry>;
  byName?: Map<string, ListedEntry>;
  parts?: Map<string, PartEntry[]>;
}

// Shared by a root wrapper and every sub-folder wrapper it hands out. Keys
// are the stored paths of folders from the root ("" for the root).
class FolderCache {
  private readonly folders = new Map<string, FolderState>();

  state(path: string, handle?: StorageDirectoryHandle): FolderState {
    let state = this.folders.get(path);
    if (!state) {
      state = {};
      this.folders.set(path, state);
    }
    if (handle && !state.handle) state.handle = handle;
    return state;
  }

  added(path: string, name: string, kind: IndexEntry['kind']): void {
    const state = this.folders.get(path);
    if (!state?.listing) return;
    if (!state.listing.some((e) => e.name === name)) state.listing.push({ name, kind, key: lookupKey(name) });
    dropDerived(state);
  }

  deleted(path: string, name: string): void {
    const state = this.folders.get(path);
    if (!state?.listing) return;
    state.listing = state.listing.filter((e) => e.name !== name);
    dropDerived(state);
  }

  // The folder changed in a way not known here: list it again next time.
  unknown(path: string): void {
    const state = this.folders.get(path);
    if (state) {
      state.listing = undefined;
      dropDerived(state);
    }
  }

  removed(path: string): void {
    for (const key of [...this.folders.keys()]) {
      if (key === path || key.startsWith(`${path}/`)) this.folders.delete(key);
    }
  }
}

function dropDerived(state: FolderState): void {
  state.byKey = undefined;
  state.byName = undefined;
  state.parts = undefined;
}

// Parts by the key of their whole file's name (lower-cased unless case
// matters), in index order; several spellings of one index keep the first
// listed.
function partsOf(listing: ListedEntry[], caseSensitive: boolean): Map<string, PartEntry[]> {
  const found = new Map<string, Map<number, string>>();
  for (const entry of listing) {
    if (entry.kind !== 'file') continue;
    const whole = wholeFileName(entry.name);
    if (!whole) continue;
    const key = caseSensitive ? whole.name : lookupKey(whole.name);
    let byIndex = found.get(key);
    if (!byIndex) found.set(key, (byIndex = new Map()));
    if (!byIndex.has(whole.index)) byIndex.set(whole.index, entry.name);
  }
  const parts = new Map<string, PartEntry[]>();
  for (const [key, byIndex] of found) {
    parts.set(
      key,
      [...byIndex].sort((x, y) => x[0] - y[0]).map(([index, name]) => ({ name, index })),
    );
  }
  return parts;
}

function joinPath(base: string, name: string): string {
  return base === '' ? name : `${base}/${name}`;
}

function displayFolder(path: string): string {
  return path === '' ? '/' : path;
}

function sourceName(source: WritableSource): string | undefined {
  if (typeof File !== 'undefined' && source instanceof File) return source.name;
  if (source && typeof source === 'object' && 'filename' in source) return source.filename;
  return undefined;
}

function sourceData(source: Exclude<WritableSource, ReadableStream<Uint8Array>>): Blob | Uint8Array {
  if (source instanceof Blob) return source;
  // WebKitGTK's writable stream writes the whole buffer under a view, not the
  // view: a part of a larger buffer goes in as a copy of its own.
  if (source instanceof Uint8Array) {
    return source.byteOffset === 0 && source.byteLength === source.buffer.byteLength ? source : source.slice();
  }
  if (source instanceof ArrayBuffer) return new Uint8Array(source);
  return source.getBytes();
}

// A stream's chunks are gathered into writes of up to STREAM_WRITE_BYTES:
// each write is a round trip into the browser's storage, and network chunks
// are small (tens of KiB), so writing them one by one costs more than the
// copy itself. Memory stays bounded by the gathered size.
const STREAM_WRITE_BYTES = 8 * 1024 * 1024;

async function writeStream(source: ReadableStream<Uint8Array>, writable: StorageWritable): Promise<void> {
  // The browser's own writable stream takes the pipe natively; the caller
  // closes it (or aborts it on failure).
  if (typeof WritableStream !== 'undefined' && writable instanceof WritableStream) {
    await source.pipeTo(writable as WritableStream<Uint8Array>, { preventClose: true, preventAbort: true });
    return;
  }
  const reader = source.getReader();
  const pending: Uint8Array[] = [];
  let pendingBytes = 0;
  const flush = async () => {
    if (pendingBytes === 0) return;
    let chunk: Uint8Array;
    if (pending.length === 1) {
      chunk = pending[0]!;
    } else {
      chunk = new Uint8Array(pendingBytes);
      let offset = 0;
      for (const part of pending) {
        chunk.set(part, offset);
        offset += part.byteLength;
      }
    }
    pending.length = 0;
    pendingBytes = 0;
    await writable.write(chunk);
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (value.byteLength === 0) continue;
      pending.push(value);
      pendingBytes += value.byteLength;
      if (pendingBytes >= STREAM_WRITE_BYTES) await flush();
    }
    await flush();
  } finally {
    reader.releaseLock();
  }
}

function isStream(source: WritableSource): source is ReadableStream<Uint8Array> {
  return typeof ReadableStream !== 'undefined' && source instanceof ReadableStream;
}

export class RealFileSystemDir {
  private readonly cache: FolderCache;
  private readonly path: string;

  constructor(
    private readonly handle: StorageDirectoryHandle,
    readonly caseSensitive = false,
    shared?: { cache: FolderCache; path: string },
  ) {
    this.cache = shared?.cache ?? new FolderCache();
    this.path = shared?.path ?? '';
    this.cache.state(this.path, handle);
  }

  get name(): string {
    return this.handle.name;
  }

  getNativeHandle(): StorageDirectoryHandle {
    return this.handle;
  }

  // --- listing ---

  async getEntries(): Promise<string[]> {
    return (await this.listing(this.path, this.handle)).map((e) => e.name);
  }

  listEntries(): Promise<string[]> {
    return this.getEntries();
  }

  // Paths of every file below, "/"-joined; root folders named in `skipFolders`
  // (any case) are left out.
  async getEntriesRecursive(skipFolders: readonly string[] = []): Promise<string[]> {
    const skip = new Set(skipFolders.map(lookupKey));
    const out: string[] = [];
    const walk = async (path: string, handle: StorageDirectoryHandle, prefix: string, top: boolean): Promise<void> => {
      for (const entry of await this.listing(path, handle)) {
        if (entry.kind === 'file') {
          out.push(prefix + entry.name);
        } else if (!(top && skip.has(lookupKey(entry.name)))) {
          const childPath = joinPath(path, entry.name);
          const child = await this.folderHandle(handle, childPath, entry.name);
          await walk(childPath, child, `${prefix}${entry.name}/`, false);
        }
      }
    };
    await walk(this.path, this.handle, '', true);
    return out;
  }

  async getFileHandles(): Promise<StorageFileHandle[]> {
    const files: StorageFileHandle[] = [];
    for (const entry of await this.listing(this.path, this.handle)) {
      if (entry.kind === 'file') files.push(await this.fileHandle(this.handle, this.path, entry.name));
    }
    return files;
  }

  async getRawFiles(): Promise<File[]> {
    const files: File[] = [];
    for (const handle of await this.getFileHandles()) {
      try {
        files.push(await handle.getFile());
      } catch (error) {
        throw mapStorageError(error, `File "${joinPath(this.path, handle.name)}" could not be read`);
      }
    }
    return files;
  }

  // --- names ---

  async containsEntry(path: string): Promise<boolean> {
    const segments = storageSegments(path);
    const leaf = segments.pop()!;
    const folder = await this.walkFolders(segments, false);
    if (!folder) return false;
    if (await this.lookup(folder.path, folder.handle, leaf)) return true;
    return (await this.findParts(folder.path, folder.handle, leaf)).length > 0;
  }

  // The stored name of a direct entry, or undefined.
  async resolveEntryName(name: string): Promise<string | undefined> {
    return (await this.lookup(this.path, this.handle, normalizeStoragePath(name)))?.name;
  }

  // The path with every segment that exists spelled as stored; the rest as given.
  async fixEntryCase(path: string): Promise<string> {
    const segments = storageSegments(path);
    const fixed: string[] = [];
    let folderPath = this.path;
    let handle: StorageDirectoryHandle | undefined = this.handle;
    for (const segment of segments) {
      const entry: IndexEntry | undefined = handle ? await this.lookup(folderPath, handle, segment) : undefined;
      fixed.push(entry?.name ?? segment);
      if (handle && entry?.kind === 'directory') {
        folderPath = joinPath(folderPath, entry.name);
        handle = await this.folderHandle(handle, folderPath, entry.name);
      } else {
        handle = undefined;
      }
    }
    return fixed.join('/');
  }

  // --- reading ---

  async getRawFile(path: string, exactName = false, contentType?: string): Promise<File> {
    const segments = storageSegments(path);
    const leaf = segments.pop()!;
    const folder = await this.requireFolders(segments, path);
    const parts = await this.findParts(folder.path, folder.handle, leaf);
    let file: File;
    if (parts.length > 0) {
      file = await this.joinParts(folder, parts, leaf);
    } else {
      const entry = exactName
        ? await this.exactEntry(folder.path, folder.handle, leaf)
        : await this.lookup(folder.path, folder.handle, leaf);
      if (!entry || entry.kind !== 'file') {
        throw new FileNotFoundError(`File "${leaf}" not found in directory "${displayFolder(folder.path)}"`, {
          fileName: path,
        });
      }
      const where = joinPath(folder.path, entry.name);
      try {
        const handle = await this.fileHandle(folder.handle, folder.path, entry.name);
        file = await handle.getFile();
      } catch (error) {
        throw mapStorageError(
          error,
          `File "${where}" could not be read`,
          `File "${leaf}" not found in directory "${displayFolder(folder.path)}"`,
        );
      }
    }
    if (contentType !== undefined)
      return new File([file], file.name, { type: contentType, lastModified: file.lastModified });
    return file;
  }

  async openFile(path: string): Promise<StoredFile> {
    const file = await this.getRawFile(path);
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      throw mapStorageError(error, `File "${path}" could not be read`);
    }
    return { filename: path, bytes };
  }

  // --- writing ---

  // Writes (replacing) the file under `path` (default: the source's own
  // name), creating folders on the way.
  async writeFile(source: WritableSource, path?: string): Promise<void> {
    const target = path ?? sourceName(source);
    if (target === undefined) throw new IOError('A file name is needed to write this data');
    const segments = storageSegments(target);
    const leaf = segments.pop()!;
    const folder = await this.createFolders(segments);
    const where = joinPath(folder.path, leaf);
    const key = lookupKey(leaf);
    const before = await this.listing(folder.path, folder.handle);
    const exact = await this.exactEntry(folder.path, folder.handle, leaf);
    if (exact?.kind === 'directory')
      throw new IOError(`File "${where}" could not be written (a directory of that name exists)`);
    // In case-sensitive mode other spellings are other files.
    const namesakes = this.caseSensitive
      ? []
      : before.filter((e) => e.kind === 'file' && e.name !== leaf && e.key === key).map((e) => e.name);
    const staleParts =
      (await this.derived(folder.path, folder.handle)).parts!.get(this.caseSensitive ? leaf : key) ?? [];
    let handle: StorageFileHandle;
    try {
      handle = await folder.handle.getFileHandle(leaf, { create: true });
    } catch (error) {
      this.cache.unknown(folder.path);
      throw mapStorageError(error, `File "${where}" could not be created`);
    }
    // Whether the call above made a new entry: on a storage that folds case
    // itself, an old spelling is the same entry and must survive a failure.
    let created = exact === undefined;
    if (created && namesakes.length > 0) {
      this.cache.unknown(folder.path);
      created = (await this.listing(folder.path, folder.handle)).some((e) => e.name === leaf);
    } else if (created) {
      this.cache.added(folder.path, leaf, 'file');
    }
    const undo = async (): Promise<void> => {
      if (created) await this.removeQuietly(folder, leaf);
    };
    if (!handle.createWritable) {
      await undo();
      throw new IOError('createWritable is not supported on this file handle.');
    }
    let writable;
    try {
      writable = await handle.createWritable();
    } catch (error) {
      await undo();
      throw mapStorageError(error, `File "${where}" could not be written`);
    }
    try {
      if (isStream(source)) {
        await writeStream(source, writable);
      } else {
        await writable.write(sourceData(source));
      }
      await writable.close();
    } catch (error) {
      await writable.abort(error).catch(() => undefined);
      await undo();
      throw mapStorageError(error, `File "${where}" could not be written`);
    }
    // Only now that the new content is stored: other spellings of the name
    // and parts of an older large file would shadow or duplicate it. Other
    // spellings are other entries unless the storage folded the asked name
    // onto one of them (nothing of the exact name was there, none was made).
    const distinct = created || exact !== undefined;
    const stale = [...(distinct ? namesakes : []), ...staleParts.map((p) => p.name)];
    for (const name of stale)
      await this.removeEntry(folder, name, false, `File "${joinPath(folder.path, name)}" could not be deleted`);
  }

  async deleteFile(path: string, exactName = false): Promise<void> {
    const segments = storageSegments(path);
    const leaf = segments.pop()!;
    const folder = await this.walkFolders(segments, false);
    if (!folder) return;
    const entry = exactName
      ? await this.exactEntry(folder.path, folder.handle, leaf)
      : await this.lookup(folder.path, folder.handle, leaf);
    const names = (await this.findParts(folder.path, folder.handle, leaf)).map((p) => p.name);
    if (entry?.kind === 'file') names.unshift(entry.name);
    for (const name of names) {
      try {
        await this.removeEntry(folder, name, false, `File "${joinPath(folder.path, name)}" could not be deleted`);
      } catch (error) {
        if (!(error instanceof FileNotFoundError)) throw error;
      }
    }
  }

  // --- folders ---

  async getDirectory(path: string): Promise<RealFileSystemDir> {
    const folder = await this.requireFolders(storageSegments(path), path);
    return this.wrap(folder);
  }

  async getOrCreateDirectory(path: string): Promise<RealFileSystemDir> {
    return this.wrap(await this.createFolders(storageSegments(path)));
  }

  async getOrCreateDirectoryHandle(path: string): Promise<StorageDirectoryHandle> {
    return (await this.createFolders(storageSegments(path))).handle;
  }

  async deleteDirectory(path: string, recursive = false): Promise<void> {
    const segments = storageSegments(path);
    const leaf = segments.pop()!;
    const parent = await this.requireFolders(segments, path);
    const entry = await this.lookup(parent.path, parent.handle, leaf);
    if (!entry || entry.kind !== 'directory') {
      throw new FileNotFoundError(`Directory "${leaf}" not found in directory "${displayFolder(parent.path)}"`);
    }
    const childPath = joinPath(parent.path, entry.name);
    if (!recursive) {
      // WebKit answers a non-empty folder with a bare "UnknownError", so
      // emptiness is checked here rather than read from the failure.
      const child = await this.folderHandle(parent.handle, childPath, entry.name);
      if ((await this.listing(childPath, child)).length > 0) {
        throw new IOError("Can't delete non-empty directory when recursive = false");
      }
    }
    await this.removeEntry(parent, entry.name, recursive, `Directory "${childPath}" could not be deleted`);
    this.cache.removed(childPath);
  }

  // --- internals ---

  private wrap(folder: { path: string; handle: StorageDirectoryHandle }): RealFileSystemDir {
    return new RealFileSystemDir(folder.handle, this.caseSensitive, { cache: this.cache, path: folder.path });
  }

  private async listing(path: string, handle: StorageDirectoryHandle): Promise<ListedEntry[]> {
    const state = this.cache.state(path, handle);
    if (state.listing) return state.listing;
    const listing: ListedEntry[] = [];
    try {
      for await (const [name, child] of handle.entries())
        listing.push({ name, kind: (child as StorageHandle).kind, key: lookupKey(name) });
    } catch (error) {
      throw mapStorageError(
        error,
        `Directory "${displayFolder(path)}" could not be listed`,
        `Directory "${displayFolder(path)}" not found`,
      );
    }
    state.listing = listing;
    return listing;
  }

  private async derived(path: string, handle: StorageDirectoryHandle): Promise<FolderState> {
    const listing = await this.listing(path, handle);
    const state = this.cache.state(path, handle);
    if (!state.byKey || !state.byName || !state.parts) {
      const byKey = new Map<string, ListedEntry>();
      const byName = new Map<string, ListedEntry>();
      for (const entry of listing) {
        if (!byKey.has(entry.key)) byKey.set(entry.key, entry);
        if (!byName.has(entry.name)) byName.set(entry.name, entry);
      }
      state.byKey = byKey;
      state.byName = byName;
      state.parts = partsOf(listing, this.caseSensitive);
    }
    return state;
  }

  private async exactEntry(
    path: string,
    handle: StorageDirectoryHandle,
    name: string,
  ): Promise<IndexEntry | undefined> {
    return (await this.derived(path, handle)).byName!.get(name);
  }

  private async lookup(path: string, handle: StorageDirectoryHandle, name: string): Promise<IndexEntry | undefined> {
    if (this.caseSensitive) return this.exactEntry(path, handle, name);
    return (await this.derived(path, handle)).byKey!.get(lookupKey(name));
  }

  private async folderHandle(
    parent: StorageDirectoryHandle,
    path: string,
    name: string,
  ): Promise<StorageDirectoryHandle> {
    const known = this.cache.state(path);
    if (known.handle) return known.handle;
    try {
      known.handle = await parent.getDirectoryHandle(name);
    } catch (error) {
      this.cache.removed(path);
      throw mapStorageError(error, `Directory "${path}" could not be opened`, `Directory "${name}" not found`);
    }
    return known.handle;
  }

  private async fileHandle(
    folder: StorageDirectoryHandle,
    folderPath: string,
    name: string,
  ): Promise<StorageFileHandle> {
    try {
      return await folder.getFileHandle(name);
    } catch (error) {
      throw mapStorageError(
        error,
        `File "${joinPath(folderPath, name)}" could not be opened`,
        `File "${name}" not found in directory "${displayFolder(folderPath)}"`,
      );
    }
  }

  // Folders along `segments`, or undefined when one is missing (or is a file).
  private async walkFolders(
    segments: string[],
    create: boolean,
  ): Promise<{ path: string; handle: StorageDirectoryHandle; missing?: string } | undefined> {
    const found = await this.walk(segments, create);
    return found.missing === undefined ? found : undefined;
  }

  private async walk(
    segments: string[],
    create: boolean,
  ): Promise<{ path: string; handle: StorageDirectoryHandle; missing?: string }> {
    let path = this.path;
    let handle = this.handle;
    for (const segment of segments) {
      const entry = await this.lookup(path, handle, segment);
      if (entry?.kind === 'directory') {
        path = joinPath(path, entry.name);
        handle = await this.folderHandle(handle, path, entry.name);
        continue;
      }
      if (!create || entry) return { path, handle, missing: segment };
      const childPath = joinPath(path, segment);
      let child: StorageDirectoryHandle;
      try {
        child = await handle.getDirectoryHandle(segment, { create: true });
      } catch (error) {
        this.cache.unknown(path);
        throw mapStorageError(error, `Directory "${childPath}" could not be created`);
      }
      this.cache.added(path, segment, 'directory');
      this.cache.removed(childPath);
      this.cache.state(childPath, child);
      path = childPath;
      handle = child;
    }
    return { path, handle };
  }

  private async requireFolders(
    segments: string[],
    asked: string,
  ): Promise<{ path: string; handle: StorageDirectoryHandle }> {
    const found = await this.walk(segments, false);
    if (found.missing !== undefined)
      throw new FileNotFoundError(`Directory "${found.missing}" not found (path "${asked}")`, { fileName: asked });
    return found;
  }

  private async createFolders(segments: string[]): Promise<{ path: string; handle: StorageDirectoryHandle }> {
    const found = await this.walk(segments, true);
    if (found.missing !== undefined) {
      throw new IOError(
        `Directory "${joinPath(found.path, found.missing)}" could not be created (a file of that name exists)`,
      );
    }
    return found;
  }

  private async findParts(path: string, handle: StorageDirectoryHandle, leaf: string): Promise<PartEntry[]> {
    return (await this.derived(path, handle)).parts!.get(this.caseSensitive ? leaf : lookupKey(leaf)) ?? [];
  }

  private async joinParts(
    folder: { path: string; handle: StorageDirectoryHandle },
    parts: PartEntry[],
    leaf: string,
  ): Promise<File> {
    const blobs: File[] = [];
    for (let i = 0; i < parts.length; i++) {
      const part = parts[i]!;
      // A gap would silently shift every byte after it.
      if (part.index !== i)
        throw new IOError(
          `File "${joinPath(folder.path, leaf)}" could not be read (part ${String(i).padStart(3, '0')} is missing)`,
        );
      const where = joinPath(folder.path, part.name);
      try {
        blobs.push(await (await this.fileHandle(folder.handle, folder.path, part.name)).getFile());
      } catch (error) {
        throw mapStorageError(error, `File "${where}" could not be read`);
      }
    }
    return new File(blobs, leaf, { lastModified: Math.max(...blobs.map((b) => b.lastModified)) });
  }

  private async removeEntry(
    folder: { path: string; handle: StorageDirectoryHandle },
    name: string,
    recursive: boolean,
    what: string,
  ): Promise<void> {
    try {
      await folder.handle.removeEntry(name, recursive ? { recursive: true } : undefined);
    } catch (error) {
      this.cache.unknown(folder.path);
      throw mapStorageError(error, what, `${what} (not found)`);
    }
    this.cache.deleted(folder.path, name);
  }

  private async removeQuietly(folder: { path: string; handle: StorageDirectoryHandle }, name: string): Promise<void> {
    try {
      await folder.handle.removeEntry(name);
      this.cache.deleted(folder.path, name);
    } catch {
      // the write's own error is the one to report
      this.cache.unknown(folder.path);
    }
  }
}
