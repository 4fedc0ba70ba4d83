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
//   Archives stay here: the engine reads their index and then an entry's
//   range whenever it opens the entry, asking with `keep` set, so the engine's
//   memory holds only what is open. With `handOver`, a read of a whole file
//   without `keep` (the engine copies the other files it mounts into its own
//   memory once) drops the page's copy at once, so those bytes are held once,
//   by the engine.
//
// Paths are relative, "/"-separated and compared exactly, as the engine
// expects; lookups that ignore case are the engine's entry index's business.
import { FileNotFoundError, IOError, mapStorageError } from './errors';
import { wholeFileName } from './large_file_parts';
import type { RealFileSystemDir } from './real_file_system_dir';
import { lookupKey } from './storage_path';
import type { EngineDirectoryAdapter } from '../../engine/engine_module';
import { PackedWriter } from '../../engine/engine_codec';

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
  readRange(path: string, offset: number, out: Uint8Array, keep?: boolean): void;
  subdirectory(name: string): EngineRealFileSystemDir | null;
}

interface Listed {
  size: number;
  file: File; // a reference to the stored data, not its bytes
}

// One listing and one set of loaded bytes, shared by a directory and its
// sub-folder views. Keys are full paths from the opened folder.
interface SharedState {
  handOver: boolean;
  files: Map<string, Listed>;
  folders: Set<string>;
  bytes: Map<string, Uint8Array>;
  pending: Map<string, Promise<Uint8Array>>;
}

export interface OpenOptions {
  // Root folders left out of the listing (the engine skips mods, maps,
  // cache, replays, music and Taunts when it lists the game root).
  skipFolders?: readonly string[];
  // Drop the page's copy of a file once the engine has read it whole.
  handOver?: boolean;
}

// The object the engine module's binding calls (page_storage_bindings.cpp):
// the same operations, but failures are returned, never thrown.
export type { EngineDirectoryAdapter };

export function engineDirectoryAdapter(dir: EngineRealFileSystemDir): EngineDirectoryAdapter {
  return {
    name: () => dir.name(),
    listFiles: () => dir.listFiles(),
    listFilesPacked: () => {
      const out = new PackedWriter();
      const files = dir.listFiles();
      out.number(files.length);
      for (const file of files) {
        out.text(file.path);
        out.number(file.size % 2 ** 32);
        out.number(Math.floor(file.size / 2 ** 32));
      }
      return out.finish();
    },
    containsFile: (path) => dir.containsFile(path),
    fileSize: (path) => (dir.containsFile(path) ? dir.fileSize(path) : -1),
    readRange: (path, offset, view, keep) => {
      try {
        dir.readRange(path, offset, view, keep === true);
        return '';
      } catch (error) {
        const name = error instanceof FileNotFoundError ? 'FileNotFoundError' : 'IOError';
        return `${name}:${error instanceof Error ? error.message : String(error)}`;
      }
    },
    subdirectory: (name) => {
      const sub = dir.subdirectory(name);
      return sub ? engineDirectoryAdapter(sub) : null;
    },
  };
}

export class PageStorageDirectory implements EngineRealFileSystemDir {
  private constructor(
    private readonly directoryName: string,
    private readonly shared: SharedState,
    private readonly prefix: string, // "" or "a/b/"
  ) {}

  static async open(dir: RealFileSystemDir, options: OpenOptions = {}): Promise<PageStorageDirectory> {
    const shared: SharedState = {
      handOver: options.handOver ?? false,
      files: new Map(),
      folders: new Set(),
      bytes: new Map(),
      pending: new Map(),
    };
    const paths = await dir.getEntriesRecursive(options.skipFolders ?? []);
    // Parts appear as the one file they make up, under the spelling of the
    // first part's name (RealFileSystemDir joins them on reading); a part
    // without a first part is an ordinary file with an odd name.
    const firstParts = new Map<string, string>();
    for (const path of paths) {
      const slash = path.lastIndexOf('/');
      const whole = wholeFileName(path.slice(slash + 1));
      if (whole?.index === 0)
        firstParts.set(lookupKey(path.slice(0, slash + 1) + whole.name), path.slice(0, slash + 1) + whole.name);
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

  readRange(path: string, offset: number, out: Uint8Array, keep = false): void {
    const listed = this.listed(path);
    const bytes = this.shared.bytes.get(this.prefix + path);
    if (!bytes) throw new IOError(`File "${path}" was not loaded from storage before it was read`);
    if (offset < 0 || offset + out.length > listed.size) {
      throw new IOError(
        `File "${path}" is shorter than asked (${listed.size} bytes; ${out.length} asked at ${offset})`,
      );
    }
    out.set(bytes.subarray(offset, offset + out.length));
    if (this.shared.handOver && !keep && offset === 0 && out.length === listed.size)
      this.shared.bytes.delete(this.prefix + path);
  }

  // A direct sub-folder, matched without regard to case as the engine's
  // native folders are; a "/"-path goes down several levels.
  subdirectory(name: string): PageStorageDirectory | null {
    let view: PageStorageDirectory | null = this;
    for (const segment of name.split('/').filter(Boolean)) {
      view = view.child(segment);
      if (!view) return null;
    }
    return view === this ? null : view;
  }

  private child(segment: string): PageStorageDirectory | null {
    const exact = this.prefix + segment;
    let found = this.shared.folders.has(exact) ? exact : undefined;
    if (!found) {
      const key = lookupKey(exact);
      for (const folder of this.shared.folders) {
        if (folder.startsWith(this.prefix) && !folder.includes('/', this.prefix.length) && lookupKey(folder) === key) {
          found = folder;
          break;
        }
      }
    }
    if (!found) return null;
    const stored = found.slice(this.prefix.length);
    return new PageStorageDirectory(
      this.directoryName ? `${this.directoryName}/${stored}` : stored,
      this.shared,
      `${found}/`,
    );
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
    if (!listed)
      throw new FileNotFoundError(`File "${path}" not found in directory "${this.directoryName || '/'}"`, {
        fileName: path,
      });
    return listed;
  }
}
