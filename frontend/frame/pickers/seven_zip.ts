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
    return reader;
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
    const code = typeof returned === 'number' ? returned : this.exitCode ?? (exception === undefined ? 0 : 1);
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
