// An in-memory stand-in for the browser's directory and file handle API (the
// origin-private file system), with switches for the ways real storages
// differ and fail:
//
//   caseSensitive   names compared exactly (the browser's way, default) or
//                   ignoring case (a storage on a case-folding disk)
//   move            handles offer move(); false leaves it out (most browsers)
//   createWritable  handles offer createWritable(); false leaves it out
//   quotaBytes      total bytes the storage holds, counting data still being
//                   written (browsers count the swap file too)
//   failAt          the n-th (1-based, counted over the whole storage) write,
//                   move or remove throws an "UnknownError"
//   order           listing order: 'insertion' (default), 'reverse', 'sorted',
//                   or a function that reorders the names of one folder
//
// Writes behave like the browser's: a writable stream collects the data and
// replaces the file's content only on close(); abort() drops it. A handle of
// a removed entry throws "NotFoundError". File content is kept as Blobs, so a
// test can build a file of hundreds of MiB from one small repeated Blob
// without allocating it.
import type {
  StorageDirectoryHandle,
  StorageFileHandle,
  StorageHandle,
  StorageWritable,
} from '../../../frontend/frame/storage/handles';

export type MemoryOp =
  | 'write'
  | 'move'
  | 'remove'
  | 'getFile'
  | 'getFileHandle'
  | 'getDirectoryHandle'
  | 'entries'
  | 'createWritable'
  | 'close';

export interface MemoryStorageOptions {
  caseSensitive?: boolean;
  move?: boolean;
  createWritable?: boolean;
  quotaBytes?: number;
  failAt?: Partial<Record<'write' | 'move' | 'remove', number>>;
  order?: 'insertion' | 'reverse' | 'sorted' | ((names: string[]) => string[]);
  rootName?: string;
}

interface FileNode {
  kind: 'file';
  blob: Blob;
  lastModified: number;
  pending: number; // bytes held by open writable streams
}

interface DirNode {
  kind: 'directory';
  children: Map<string, Node>;
}

type Node = FileNode | DirNode;

function domError(name: string, message: string): DOMException {
  return new DOMException(message, name);
}

function checkName(name: string): void {
  if (
    name === '' ||
    name === '.' ||
    name === '..' ||
    name.includes('/') ||
    name.includes('\\') ||
    name.includes('\0')
  ) {
    throw new TypeError('Name is not allowed.');
  }
}

export class MemoryStorage {
  readonly options: Required<Omit<MemoryStorageOptions, 'failAt' | 'order'>> &
    Pick<MemoryStorageOptions, 'failAt' | 'order'>;
  readonly root: StorageDirectoryHandle;
  // Calls so far; `entries` counts folder listings started.
  readonly counts: Record<'write' | 'move' | 'remove' | 'entries', number> = {
    write: 0,
    move: 0,
    remove: 0,
    entries: 0,
  };
  private readonly rootNode: DirNode = { kind: 'directory', children: new Map() };
  private readonly injected = new Map<MemoryOp, unknown>();
  private clock = 1;

  constructor(options: MemoryStorageOptions = {}) {
    this.options = {
      caseSensitive: options.caseSensitive ?? true,
      move: options.move ?? true,
      createWritable: options.createWritable ?? true,
      quotaBytes: options.quotaBytes ?? Number.POSITIVE_INFINITY,
      rootName: options.rootName ?? '',
      failAt: options.failAt,
      order: options.order,
    };
    this.root = new MemoryDirectoryHandle(this, this.options.rootName, () => this.rootNode);
  }

  // The next call of `op` anywhere in the storage throws `error` (once).
  failNext(op: MemoryOp, error: unknown): void {
    this.injected.set(op, error);
  }

  usedBytes(): number {
    let total = 0;
    const walk = (dir: DirNode): void => {
      for (const node of dir.children.values()) {
        if (node.kind === 'file') total += node.blob.size + node.pending;
        else walk(node);
      }
    };
    walk(this.rootNode);
    return total;
  }

  // Test set-up and inspection, synchronous, names as given.
  put(path: string, content: string | Uint8Array | Blob): void {
    const segments = path.split('/');
    const leaf = segments.pop()!;
    let dir = this.rootNode;
    for (const segment of segments) dir = this.childDir(dir, segment, true)!;
    const blob = content instanceof Blob ? content : new Blob([content as BlobPart]);
    dir.children.set(leaf, { kind: 'file', blob, lastModified: this.clock++, pending: 0 });
  }

  mkdir(path: string): void {
    let dir = this.rootNode;
    for (const segment of path.split('/')) dir = this.childDir(dir, segment, true)!;
  }

  async text(path: string): Promise<string | undefined> {
    const node = this.find(path);
    return node?.kind === 'file' ? node.blob.text() : undefined;
  }

  has(path: string): boolean {
    return this.find(path) !== undefined;
  }

  // Every path below the root, folders with a trailing "/", sorted.
  paths(): string[] {
    const out: string[] = [];
    const walk = (dir: DirNode, prefix: string): void => {
      for (const [name, node] of dir.children) {
        if (node.kind === 'file') out.push(prefix + name);
        else {
          out.push(`${prefix}${name}/`);
          walk(node, `${prefix}${name}/`);
        }
      }
    };
    walk(this.rootNode, '');
    return out.sort();
  }

  // --- used by the handles ---

  enter(op: MemoryOp): void {
    if (this.injected.has(op)) {
      const error = this.injected.get(op);
      this.injected.delete(op);
      throw error;
    }
    if (op === 'entries') this.counts.entries += 1;
    if (op === 'write' || op === 'move' || op === 'remove') {
      this.counts[op] += 1;
      if (this.options.failAt?.[op] === this.counts[op])
        throw domError('UnknownError', `Simulated failure of ${op} #${this.counts[op]}`);
    }
  }

  tick(): number {
    return this.clock++;
  }

  lookup(dir: DirNode, name: string): [string, Node] | undefined {
    const exact = dir.children.get(name);
    if (exact) return [name, exact];
    if (this.options.caseSensitive) return undefined;
    const lower = name.toLowerCase();
    for (const entry of dir.children) if (entry[0].toLowerCase() === lower) return entry;
    return undefined;
  }

  ordered(dir: DirNode): [string, Node][] {
    const names = [...dir.children.keys()];
    const order = this.options.order ?? 'insertion';
    let sorted: string[];
    if (order === 'insertion') sorted = names;
    else if (order === 'reverse') sorted = names.reverse();
    else if (order === 'sorted') sorted = names.sort();
    else sorted = order(names);
    return sorted.filter((n) => dir.children.has(n)).map((n) => [n, dir.children.get(n)!]);
  }

  private childDir(dir: DirNode, name: string, create: boolean): DirNode | undefined {
    const found = this.lookup(dir, name);
    if (found) return found[1].kind === 'directory' ? found[1] : undefined;
    if (!create) return undefined;
    const node: DirNode = { kind: 'directory', children: new Map() };
    dir.children.set(name, node);
    return node;
  }

  private find(path: string): Node | undefined {
    let node: Node = this.rootNode;
    for (const segment of path.split('/').filter(Boolean)) {
      if (node.kind !== 'directory') return undefined;
      const found = this.lookup(node, segment);
      if (!found) return undefined;
      node = found[1];
    }
    return node;
  }
}

// A handle resolves its node lazily, so that a handle of an entry removed
// meanwhile fails as the browser's does.
class MemoryDirectoryHandle implements StorageDirectoryHandle {
  readonly kind = 'directory' as const;

  constructor(
    private readonly storage: MemoryStorage,
    readonly name: string,
    private readonly resolveNode: () => DirNode | undefined,
  ) {}

  node(): DirNode {
    const node = this.resolveNode();
    if (!node)
      throw domError(
        'NotFoundError',
        'A requested file or directory could not be found at the time an operation was processed.',
      );
    return node;
  }

  async getDirectoryHandle(name: string, options: { create?: boolean } = {}): Promise<StorageDirectoryHandle> {
    this.storage.enter('getDirectoryHandle');
    checkName(name);
    const dir = this.node();
    let found = this.storage.lookup(dir, name);
    if (!found) {
      if (!options.create)
        throw domError(
          'NotFoundError',
          'A requested file or directory could not be found at the time an operation was processed.',
        );
      dir.children.set(name, { kind: 'directory', children: new Map() });
      found = [name, dir.children.get(name)!];
    }
    if (found[1].kind !== 'directory')
      throw domError('TypeMismatchError', 'The path supplied exists, but was not an entry of requested type.');
    return this.childDirectory(found[0]);
  }

  async getFileHandle(name: string, options: { create?: boolean } = {}): Promise<StorageFileHandle> {
    this.storage.enter('getFileHandle');
    checkName(name);
    const dir = this.node();
    let found = this.storage.lookup(dir, name);
    if (!found) {
      if (!options.create)
        throw domError(
          'NotFoundError',
          'A requested file or directory could not be found at the time an operation was processed.',
        );
      dir.children.set(name, { kind: 'file', blob: new Blob([]), lastModified: this.storage.tick(), pending: 0 });
      found = [name, dir.children.get(name)!];
    }
    if (found[1].kind !== 'file')
      throw domError('TypeMismatchError', 'The path supplied exists, but was not an entry of requested type.');
    return this.childFile(found[0]);
  }

  async removeEntry(name: string, options: { recursive?: boolean } = {}): Promise<void> {
    this.storage.enter('remove');
    checkName(name);
    const dir = this.node();
    const found = this.storage.lookup(dir, name);
    if (!found)
      throw domError(
        'NotFoundError',
        'A requested file or directory could not be found at the time an operation was processed.',
      );
    const [stored, node] = found;
    // As WebKit does: a non-empty folder without recursive says only this.
    if (node.kind === 'directory' && node.children.size > 0 && !options.recursive)
      throw domError('UnknownError', 'The operation failed for an unknown transient reason');
    dir.children.delete(stored);
  }

  async *entries(): AsyncIterableIterator<[string, StorageHandle]> {
    this.storage.enter('entries');
    for (const [name, node] of this.storage.ordered(this.node())) {
      yield [name, node.kind === 'file' ? this.childFile(name) : this.childDirectory(name)];
    }
  }

  childDirectory(name: string): MemoryDirectoryHandle {
    return new MemoryDirectoryHandle(this.storage, name, () => {
      const node = this.resolveNode()?.children.get(name);
      return node?.kind === 'directory' ? node : undefined;
    });
  }

  childFile(name: string): MemoryFileHandle {
    return new MemoryFileHandle(this.storage, this, name);
  }
}

class MemoryFileHandle implements StorageFileHandle {
  readonly kind = 'file' as const;
  createWritable?: (options?: { keepExistingData?: boolean }) => Promise<StorageWritable>;
  move?: (...args: unknown[]) => Promise<void>;

  constructor(
    private readonly storage: MemoryStorage,
    private parent: MemoryDirectoryHandle,
    private currentName: string,
  ) {
    if (storage.options.createWritable) this.createWritable = (options) => this.openWritable(options);
    if (storage.options.move) this.move = (...args) => this.moveTo(...args);
  }

  get name(): string {
    return this.currentName;
  }

  node(): FileNode {
    const node = this.parent.node().children.get(this.currentName);
    if (!node || node.kind !== 'file')
      throw domError(
        'NotFoundError',
        'A requested file or directory could not be found at the time an operation was processed.',
      );
    return node;
  }

  async getFile(): Promise<File> {
    this.storage.enter('getFile');
    const node = this.node();
    return new File([node.blob], this.currentName, { lastModified: node.lastModified });
  }

  private async openWritable(options: { keepExistingData?: boolean } = {}): Promise<StorageWritable> {
    this.storage.enter('createWritable');
    const start = this.node();
    const parts: Blob[] = options.keepExistingData ? [start.blob] : [];
    let open = true;
    let pending = 0;
    const storage = this.storage;
    const release = (): void => {
      try {
        this.node().pending -= pending;
      } catch {
        // the file went away meanwhile; nothing to release
      }
      pending = 0;
      open = false;
    };
    return {
      write: async (data) => {
        if (!open) throw new TypeError('The stream is closed.');
        storage.enter('write');
        const blob = data instanceof Blob ? data : new Blob([data as BlobPart]);
        if (storage.usedBytes() + blob.size > storage.options.quotaBytes) {
          release();
          throw domError('QuotaExceededError', 'The quota has been exceeded.');
        }
        parts.push(blob);
        pending += blob.size;
        this.node().pending += blob.size;
      },
      close: async () => {
        if (!open) throw new TypeError('The stream is closed.');
        storage.enter('close');
        const node = this.node();
        release();
        node.blob = new Blob(parts);
        node.lastModified = storage.tick();
      },
      abort: async () => {
        release();
      },
    };
  }

  private async moveTo(...args: unknown[]): Promise<void> {
    this.storage.enter('move');
    const [first, second] = args;
    const target = typeof first === 'string' ? this.parent : (first as MemoryDirectoryHandle);
    const newName = typeof first === 'string' ? first : ((second as string | undefined) ?? this.currentName);
    checkName(newName);
    const node = this.node();
    const targetDir = target.node();
    const clash = this.storage.lookup(targetDir, newName);
    if (clash && clash[1] !== node) {
      if (clash[1].kind === 'directory')
        throw domError('InvalidModificationError', 'The object can not be modified in this way.');
      targetDir.children.delete(clash[0]);
    }
    this.parent.node().children.delete(this.currentName);
    targetDir.children.set(newName, node);
    this.parent = target;
    this.currentName = newName;
  }
}
