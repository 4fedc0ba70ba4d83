// The engine's view of page storage: the engine's real-file-system directory
// interface (data/vfs/real_file_system.h: name, listFiles, containsFile,
// fileSize, readRange, subdirectory), implemented over a RealFileSystemDir.
//
// The engine does no asynchronous I/O, so the work is split:
// - open() lists the folder once, recursively, with sizes (a file kept as
//   large-file parts is listed once, under its own name, with the joined
//   size). Everything the engine asks about names and sizes is answered
//   from that listing, synchronously.
// - load() reads the files the engine is about to mount into memory, each
//   once: a later or concurrent load of the same file reuses the same bytes,
//   and sub-folder views share them. readRange() copies from those bytes.
// - release() drops bytes the engine no longer needs (a content change).
//
// Paths are relative, "/"-separated and compared exactly, as the engine
// expects; lookups that ignore case are the engine's entry index's business.
import { FileNotFoundError, IOError, mapStorageError } from './errors';
import { wholeFileName } from './large_file_parts';
import type { RealFileSystemDir } from './real_file_system_dir';
import { lookupKey } from './storage_path';

export interface RealFileInfo {
  path: string;
  size: number;
}

// The shape the engine calls (kept in step with the C++ interface).
export interface EngineRealFileSystemDir {
  name(): string;
  listFiles(): RealFileInfo[];
  containsFile(path: string): boolean;
  fileSize(path: string): number;
  readRange(path: string, offset: number, out: Uint8Array): void;
  subdirectory(name: string): EngineRealFileSystemDir | null;
}

interface Listed {
  size: number;
  file: File; // a reference to the stored data, not its bytes
}

// One listing and one set of loaded bytes, shared by a directory and its
// sub-folder views. Keys are full paths from the opened folder.
interface SharedState {
  files: Map<string, Listed>;
  folders: Set<string>;
  bytes: Map<string, Uint8Array>;
  pending: Map<string, Promise<Uint8Array>>;
}

export interface OpenOptions {
  // Root folders left out of the listing (the engine skips mods, maps,
  // cache, replays, music and Taunts when it lists the game root).
  skipFolders?: readonly string[];
}

export class PageStorageDirectory implements EngineRealFileSystemDir {
  private constructor(
    private readonly directoryName: string,
    private readonly shared: SharedState,
    private readonly prefix: string, // "" or "a/b/"
  ) {}

  static async open(dir: RealFileSystemDir, options: OpenOptions = {}): Promise<PageStorageDirectory> {
    const shared: SharedState = { files: new Map(), folders: new Set(), bytes: new Map(), pending: new Map() };
    const paths = await dir.getEntriesRecursive(options.skipFolders ?? []);
    // Parts appear as the one file they make up, under the spelling of the
    // first part's name (RealFileSystemDir joins them on reading); a part
    // without a first part is an ordinary file with an odd name.
    const firstParts = new Map<string, string>();
    for (const path of paths) {
      const slash = path.lastIndexOf('/');
      const whole = wholeFileName(path.slice(slash + 1));
      if (whole?.index === 0) firstParts.set(lookupKey(path.slice(0, slash + 1) + whole.name), path.slice(0, slash + 1) + whole.name);
    }
    const wanted = new Set<string>();
    for (const path of paths) {
      const slash = path.lastIndexOf('/');
      const whole = wholeFileName(path.slice(slash + 1));
      const joined = whole ? firstParts.get(lookupKey(path.slice(0, slash + 1) + whole.name)) : undefined;
      wanted.add(joined ?? firstParts.get(lookupKey(path)) ?? path);
    }
    for (const path of wanted) {
      const file = await dir.getRawFile(path, true);
      shared.files.set(path, { size: file.size, file });
      const segments = path.split('/');
      for (let i = 1; i < segments.length; i++) shared.folders.add(segments.slice(0, i).join('/'));
    }
    return new PageStorageDirectory(dir.name, shared, '');
  }

  name(): string {
    return this.directoryName;
  }

  listFiles(): RealFileInfo[] {
    const out: RealFileInfo[] = [];
    for (const [path, listed] of this.shared.files) {
      if (path.startsWith(this.prefix)) out.push({ path: path.slice(this.prefix.length), size: listed.size });
    }
    return out;
  }

  containsFile(path: string): boolean {
    return this.shared.files.has(this.prefix + path);
  }

  fileSize(path: string): number {
    return this.listed(path).size;
  }

  readRange(path: string, offset: number, out: Uint8Array): void {
    const listed = this.listed(path);
    const bytes = this.shared.bytes.get(this.prefix + path);
    if (!bytes) throw new IOError(`File "${path}" was not loaded from storage before it was read`);
    if (offset < 0 || offset + out.length > listed.size) {
      throw new IOError(`File "${path}" is shorter than asked (${listed.size} bytes; ${out.length} asked at ${offset})`);
    }
    out.set(bytes.subarray(offset, offset + out.length));
  }

  subdirectory(name: string): PageStorageDirectory | null {
    const path = this.prefix + name;
    if (!this.shared.folders.has(path)) return null;
    return new PageStorageDirectory(name.split('/').pop()!, this.shared, `${path}/`);
  }

  // Reads the named files into memory (each once); resolves when all are in.
  async load(paths: Iterable<string>): Promise<void> {
    await Promise.all([...paths].map((path) => this.bytesOf(path)));
  }

  // The bytes of a loaded (or now loaded) file, shared, not copied.
  async bytesOf(path: string): Promise<Uint8Array> {
    const key = this.prefix + path;
    const held = this.shared.bytes.get(key);
    if (held) return held;
    const pending = this.shared.pending.get(key);
    if (pending) return pending;
    const listed = this.listed(path);
    const reading = (async () => {
      try {
        const bytes = new Uint8Array(await listed.file.arrayBuffer());
        this.shared.bytes.set(key, bytes);
        return bytes;
      } catch (error) {
        throw mapStorageError(error, `File "${path}" could not be read`);
      } finally {
        this.shared.pending.delete(key);
      }
    })();
    this.shared.pending.set(key, reading);
    return reading;
  }

  isLoaded(path: string): boolean {
    return this.shared.bytes.has(this.prefix + path);
  }

  // Drops the bytes of the named files (all below this view when omitted).
  release(paths?: Iterable<string>): void {
    if (paths) {
      for (const path of paths) this.shared.bytes.delete(this.prefix + path);
      return;
    }
    for (const key of [...this.shared.bytes.keys()]) if (key.startsWith(this.prefix)) this.shared.bytes.delete(key);
  }

  heldBytes(): number {
    let total = 0;
    for (const bytes of this.shared.bytes.values()) total += bytes.byteLength;
    return total;
  }

  private listed(path: string): Listed {
    const listed = this.shared.files.get(this.prefix + path);
    if (!listed) throw new FileNotFoundError(`File "${path}" not found in directory "${this.directoryName || '/'}"`, { fileName: path });
    return listed;
  }
}
