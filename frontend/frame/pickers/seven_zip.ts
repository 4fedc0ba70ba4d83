// The 7-Zip archive reader (the npm package 7z-wasm) as the unpacker drives
// it: one instance per unpack, commands run with argument lists, standard
// output and error collected as lines, the exit code captured. Standard
// input is empty: without it the reader asks the page for input and a prompt
// dialog appears.
import type { SevenZipModule, SevenZipModuleOptions } from '7z-wasm';

export type SevenZipFactory = (options: Partial<SevenZipModuleOptions>) => Promise<SevenZipModule>;

export interface SevenZipOptions {
  // Creates the reader; the package's own factory by default.
  createReader?: SevenZipFactory;
  // Where the reader's binary lies; "/7zz.wasm" (the embedded table) by default.
  wasmUrl?: string;
}

export interface SevenZipRun {
  code: number;
  stdout: string[];
  stderr: string[];
  exception?: unknown;
}

const OWNER_ALL = 0o700;

// What the in-memory file system keeps of a file: one array (`contents`),
// of which the first `usedBytes` are the file.
interface MemFile {
  contents?: unknown;
  usedBytes?: number;
  reservedBytes?: number;
  mount?: { type?: MemFileSystem };
}

interface MemFileSystem {
  expandFileStorage?: (node: MemFile, capacity: number) => void;
}

async function defaultFactory(options: Partial<SevenZipModuleOptions>): Promise<SevenZipModule> {
  const { default: factory } = await import('7z-wasm');
  return factory(options);
}

export class SevenZipReader {
  private module: SevenZipModule | undefined;
  private stdout: string[] = [];
  private stderr: string[] = [];
  private exitCode: number | undefined;

  private constructor() {}

  static async start(options: SevenZipOptions = {}): Promise<SevenZipReader> {
    const reader = new SevenZipReader();
    const wasmUrl = options.wasmUrl ?? '/7zz.wasm';
    const module = await (options.createReader ?? defaultFactory)({
      locateFile: (path: string) => (path.endsWith('.wasm') ? wasmUrl : path),
      stdin: () => null as unknown as number,
      print: (line: string) => reader.stdout.push(line),
      printErr: (line: string) => reader.stderr.push(line),
      quit: (code: number) => {
        reader.exitCode = code;
      },
      onExit: (code: number) => {
        reader.exitCode = code;
      },
      onAbort: () => {},
    });
    reader.module = module;
    reader.grantOwnerAccess();
    reader.reserveDeclaredSizes();
    return reader;
  }

  // Sizes that files created under a folder should reserve, by the path
  // below that folder (extraction announces them in its listing).
  private reservations: { folder: string; sizeOf: (relative: string) => number | undefined } | undefined;

  reserveSizes(folder: string, sizeOf: (relative: string) => number | undefined): void {
    this.reservations = { folder: folder.endsWith('/') ? folder : `${folder}/`, sizeOf };
  }

  clearReservations(): void {
    this.reservations = undefined;
  }

  // The in-memory file system grows a file written piece by piece in steps
  // of an eighth, copying it each time: a 100 MB file is copied some forty
  // times and the copies wait for the collector, which multiplies the page's
  // peak memory. A file whose size the listing announced is grown to that
  // size at once instead. Internals the reader does not expose are used only
  // when they are there; otherwise files grow as before.
  private reserveDeclaredSizes(): void {
    const fs = this.fs as unknown as Record<string, unknown> & { lookupPath(path: string): { node: MemFile } };
    let memfs: MemFileSystem | undefined;
    try {
      memfs = fs.lookupPath('/').node.mount?.type;
    } catch {
      return;
    }
    const expand = memfs?.expandFileStorage;
    const open = fs.open;
    if (!memfs || typeof expand !== 'function' || typeof open !== 'function') return;
    memfs.expandFileStorage = (node: MemFile, capacity: number) => {
      const reserved = node.reservedBytes;
      expand.call(memfs, node, reserved !== undefined && capacity <= reserved ? reserved : capacity);
    };
    fs.open = (...args: unknown[]) => {
      const stream = (open as (...a: unknown[]) => { node?: MemFile }).apply(fs, args);
      const path = args[0];
      const reservations = this.reservations;
      if (reservations && typeof path === 'string' && path.startsWith(reservations.folder) && stream.node) {
        const size = reservations.sizeOf(path.slice(reservations.folder.length));
        if (size !== undefined && size > 0) stream.node.reservedBytes = size;
      }
      return stream;
    };
  }

  get fs(): SevenZipModule['FS'] {
    if (!this.module) throw new Error('The archive extractor has been shut down');
    return this.module.FS;
  }

  // Every folder the reader creates and every permission it sets keep full
  // access for the owner, so the page can always walk, read and delete what
  // an archive extracted (an archive may carry read-only or mode-0 entries).
  private grantOwnerAccess(): void {
    const fs = this.fs as unknown as Record<string, (...args: unknown[]) => unknown>;
    for (const name of ['mkdir', 'chmod', 'lchmod', 'fchmod'] as const) {
      const original = fs[name];
      if (typeof original !== 'function') continue;
      const modeAt = 1; // mkdir(path, mode), chmod(path, mode), fchmod(fd, mode)
      fs[name] = (...args: unknown[]) => {
        const mode = typeof args[modeAt] === 'number' ? (args[modeAt] as number) : 0o777;
        args[modeAt] = mode | OWNER_ALL;
        return original.apply(fs, args);
      };
    }
  }

  // The file's bytes, taken out of the reader's file system and the file
  // deleted. The in-memory file system keeps a file as one array, usually a
  // little larger than the file (it grows by steps); an exact array is handed
  // over as it is instead of copied, so a large file is not held twice.
  takeFile(path: string): Uint8Array {
    const fs = this.fs;
    const node = (fs.lookupPath(path) as { node?: MemFile }).node;
    const contents = node?.contents;
    const used = node?.usedBytes;
    let bytes: Uint8Array;
    if (contents instanceof Uint8Array && typeof used === 'number' && used <= contents.length) {
      bytes = used === contents.length ? contents : contents.slice(0, used);
    } else {
      bytes = fs.readFile(path);
    }
    fs.unlink(path);
    return bytes;
  }

  run(args: string[], cwd: string): SevenZipRun {
    const module = this.module;
    if (!module) throw new Error('The archive extractor has been shut down');
    this.stdout = [];
    this.stderr = [];
    this.exitCode = undefined;
    let exception: unknown;
    let returned: unknown;
    try {
      module.FS.chdir(cwd);
      returned = module.callMain(args);
    } catch (error) {
      exception = error;
    }
    try {
      module.FS.chdir('/');
    } catch {
      // a reader that aborted has no usable file system left
    }
    const code = typeof returned === 'number' ? returned : (this.exitCode ?? (exception === undefined ? 0 : 1));
    const run: SevenZipRun = { code, stdout: this.stdout, stderr: this.stderr };
    if (exception !== undefined) run.exception = exception;
    return run;
  }

  shutdown(): void {
    const module = this.module;
    this.module = undefined;
    if (!module) return;
    try {
      module.FS.chdir('/');
    } catch {
      // nothing left to reset
    }
  }
}
