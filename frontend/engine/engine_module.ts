// Loads the engine (C++ compiled to WebAssembly) into the page, and declares
// every binding it exports. The module's glue and its .wasm are served from
// the embedded file table next to the page; the .wasm is fetched with the
// application/wasm type, so it compiles while it downloads.
//
// Every binding answers with an envelope (engine/door.h): {ok: true, value}
// or {ok: false, error: {name, message}}. Nothing in the page reads an
// envelope itself: `openEngineDoor` gives the same functions unwrapped, and
// `unwrap` is the one place where a failure becomes the named error class.
import { FileNotFoundError, IOError } from '../frame/storage/errors';
import { GamePathError } from '../frame/game_path';

export interface DoorFailure {
  name: string;
  message: string;
}

export type DoorResult<T> = { ok: true; value: T } | { ok: false; error: DoorFailure };

// The game path the engine refused; a GamePathError, as the page's own
// normalisation raises it.
export class InvalidGamePathError extends GamePathError {
  override name = 'InvalidGamePathError';
}

// Bytes that are not an archive of the expected kind.
export class InvalidArchiveError extends Error {
  override name = 'InvalidArchiveError';
}

export class CsfFormatError extends Error {
  override name = 'CsfFormatError';
}

// A PCX file the reader refuses ("Not a PCX File", "Unsupported bpp: 4", ...).
export class PcxError extends Error {
  override name = 'PcxError';
}

// A failure of a class the page does not tell apart; `name` is the engine's.
export class EngineError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

const ERROR_CLASSES: Record<string, new (message: string) => Error> = {
  FileNotFoundError,
  IOError,
  InvalidGamePathError,
  InvalidArchiveError,
  CsfFormatError,
  PcxError,
  RangeError,
  Error,
};

export function doorError(failure: DoorFailure): Error {
  const ErrorClass = Object.hasOwn(ERROR_CLASSES, failure.name) ? ERROR_CLASSES[failure.name] : undefined;
  return ErrorClass ? new ErrorClass(failure.message) : new EngineError(failure.name, failure.message);
}

export function unwrap<T>(result: DoorResult<T>): T {
  if (result.ok) return result.value;
  throw doorError(result.error);
}

// The embind class behind `Strings` (strings.ts).
export interface StringTableBinding {
  mergeCsf(bytes: Uint8Array, layer: string, file: string, archive: string): DoorResult<unknown>;
  mergeEntries(object: Record<string, unknown>, layer: string, file: string): DoorResult<unknown>;
  setValue(key: string, text: string, layer: string): DoorResult<undefined>;
  has(key: string): DoorResult<boolean>;
  get(key: string, args: Array<string | number>): DoorResult<string>;
  getKeys(): DoorResult<unknown>;
  explain(key: string): DoorResult<unknown>;
  delete(): void;
}

// The embind class behind the picture helpers (images.ts). `pixels` is a view
// over the engine's memory: valid until the decoder's next call.
export interface RgbaResult {
  width: number;
  height: number;
  pixels: Uint8Array;
}
export interface ShpDescription {
  width: number;
  height: number;
  frames: { x: number; y: number; width: number; height: number; compression: number }[];
}
export interface ImageDecoderBinding {
  describeShp(shp: Uint8Array, name: string): DoorResult<ShpDescription>;
  decodeShp(shp: Uint8Array, palette: Uint8Array, frame: number, name: string): DoorResult<RgbaResult>;
  decodePcx(pcx: Uint8Array): DoorResult<RgbaResult>;
  delete(): void;
}

// The INI reader's door (docs/ini.md): sections in file order, "__ROOT__"
// first; a value is a text, or a list for "key[]=" lines.
export type IniValueData = string | string[];
export interface IniSectionData {
  name: string;
  entries: { key: string; value: IniValueData }[];
  sections?: IniSectionData[];
}

// What page storage hands the engine (frame/storage/page_storage_directory.ts
// builds it): synchronous, and failures are returned, never thrown.
export interface EngineDirectoryAdapter {
  name(): string;
  listFiles(): { path: string; size: number }[];
  containsFile(path: string): boolean;
  fileSize(path: string): number; // -1 when absent
  readRange(path: string, offset: number, view: Uint8Array): string; // "" or "<ErrorName>:<message>"
  subdirectory(name: string): EngineDirectoryAdapter | null;
}

export interface MountedFileResolution {
  found: boolean;
  archive: string;
  shadowed: string[];
}

// Every function the module exports, as the module answers.
export interface EngineFunctions {
  engineVersion(): DoorResult<string>;
  productName(): DoorResult<string>;
  parseIni(text: string): DoorResult<IniSectionData[]>;
  serializeIni(data: IniSectionData[] | Record<string, unknown>): DoorResult<string>;
  // Archive names in mount order.
  mountImportedGameFromPageStorage(directory: EngineDirectoryAdapter, profileId: string): DoorResult<string[]>;
  // The same mount with the engine's own files as the archive "engine-resources".
  mountGameFromPageStorage(directory: EngineDirectoryAdapter, profileId: string, engineFiles: { name: string; bytes: Uint8Array }[]): DoorResult<string[]>;
  resolveMountedFile(name: string): DoorResult<MountedFileResolution>;
  // A copy of each file as the mounted content serves it; null when nothing does.
  readMountedFiles(names: string[]): DoorResult<Array<Uint8Array | null>>;
  // One result per name: a copy of the entry's bytes, or null when the MIX
  // archive has no such entry (gameres_bindings.cpp).
  readMixEntries(archive: Uint8Array, names: string[]): DoorResult<Array<Uint8Array | null>>;
  // The CRC-32 of everything fed so far; start with 0.
  crc32Continue(crc: number, chunk: Uint8Array): DoorResult<number>;
}

// Every class the module exports.
export interface EngineClasses {
  StringTable: new () => StringTableBinding;
  ImageDecoder: new () => ImageDecoderBinding;
}

export type EngineModule = EngineFunctions & EngineClasses;

type Unwrapped<F> = F extends (...args: infer A) => DoorResult<infer R> ? (...args: A) => R : never;

// The module as the page uses it: the same functions, returning their value
// or throwing the named error; the classes as they are (their wrappers
// unwrap their methods).
export type EngineDoor = { [K in keyof EngineFunctions]: Unwrapped<EngineFunctions[K]> } & EngineClasses;

const FUNCTION_NAMES: readonly (keyof EngineFunctions)[] = [
  'engineVersion',
  'productName',
  'parseIni',
  'serializeIni',
  'mountImportedGameFromPageStorage',
  'mountGameFromPageStorage',
  'resolveMountedFile',
  'readMountedFiles',
  'readMixEntries',
  'crc32Continue',
];

export function openEngineDoor(module: EngineModule): EngineDoor {
  const door: Record<string, unknown> = { StringTable: module.StringTable, ImageDecoder: module.ImageDecoder };
  for (const name of FUNCTION_NAMES) {
    const binding = module[name] as unknown;
    if (typeof binding !== 'function') throw new Error(`The engine module has no binding "${name}"`);
    door[name] = (...args: unknown[]) => unwrap((binding as (...a: unknown[]) => DoorResult<unknown>).apply(module, args));
  }
  for (const name of ['StringTable', 'ImageDecoder'] as const) {
    if (typeof module[name] !== 'function') throw new Error(`The engine module has no binding "${name}"`);
  }
  return door as unknown as EngineDoor;
}

type EngineFactory = (options: { locateFile?: (path: string) => string }) => Promise<EngineModule>;

const MODULE_URL = '/kestrum_engine.mjs';

let pending: Promise<EngineModule> | undefined;

export function loadEngineModule(baseUrl: string = MODULE_URL): Promise<EngineModule> {
  if (!pending) {
    pending = (async () => {
      const url = new URL(baseUrl, document.baseURI).href;
      const glue = (await import(/* webpackIgnore: true */ url)) as { default: EngineFactory };
      return glue.default({ locateFile: (path: string) => new URL(path, url).href });
    })();
    pending.catch(() => {
      pending = undefined;
    });
  }
  return pending;
}
