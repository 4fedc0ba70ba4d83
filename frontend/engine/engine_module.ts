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
import { packIniData } from './engine_codec';
import type { MatchSessionBinding } from './match_session';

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

// A replay file the engine's reader refuses ("Invalid replay file: bad magic",
// "Unsupported replay version: 5", ...).
export class ReplayFormatError extends Error {
  override name = 'ReplayFormatError';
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
  ReplayFormatError,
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
  getKeys(): DoorResult<string>; // a JSON array text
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
  // The same listing as one packed buffer (engine_codec.ts): count, then each
  // path and its size as two 32-bit halves, low first. Used when present.
  listFilesPacked?(): Uint8Array;
  containsFile(path: string): boolean;
  fileSize(path: string): number; // -1 when absent
  // "" or "<ErrorName>:<message>"; `keep`: the engine reads this file by range
  // again later (an archive), so the page keeps its bytes.
  readRange(path: string, offset: number, view: Uint8Array, keep?: boolean): string;
  subdirectory(name: string): EngineDirectoryAdapter | null;
}

// A replay file's header as the engine reads it (sim/replays/replay.h).
export interface ReplayHeaderData {
  version: number;
  engineVersion: string;
  modHash: string;
  gameId: string;
  gameTimestamp: number; // seconds
  finishedTick: number;
  timestamp: number; // milliseconds
  gameOptions: string; // JSON text
  name: string;
}

export interface MountedFileResolution {
  found: boolean;
  archive: string;
  shadowed: string[];
}

// Every function the module exports, as the module answers. Results of many
// items cross in bulk (engine/door_codec.h): a JSON text, or a packed buffer
// going in (engine_codec.ts); the door below encodes and decodes them.
export interface EngineFunctions {
  engineVersion(): DoorResult<string>;
  productName(): DoorResult<string>;
  parseIni(utf8: Uint8Array): DoorResult<string>; // JSON of IniSectionData[]
  serializeIni(packed: Uint8Array): DoorResult<string>; // packIniData's buffer
  // Archive names in mount order.
  mountImportedGameFromPageStorage(directory: EngineDirectoryAdapter, profileId: string): DoorResult<string[]>;
  // The same mount with the engine's own files as the archive "engine-resources".
  mountGameFromPageStorage(
    directory: EngineDirectoryAdapter,
    profileId: string,
    engineFiles: EngineFile[],
  ): DoorResult<string[]>;
  resolveMountedFile(name: string): DoorResult<MountedFileResolution>;
  resolveMountedFiles(names: string[]): DoorResult<string>; // JSON of MountedFileResolution[]
  // A copy of each file as the mounted content serves it; null when nothing does.
  readMountedFiles(names: string[]): DoorResult<Array<Uint8Array | null>>;
  // One result per name: a copy of the entry's bytes, or null when the MIX
  // archive has no such entry (gameres_bindings.cpp).
  readMixEntries(archive: Uint8Array, names: string[]): DoorResult<Array<Uint8Array | null>>;
  // The CRC-32 of everything fed so far; start with 0.
  crc32Continue(crc: number, chunk: Uint8Array): DoorResult<number>;
  parseReplayHeader(text: string): DoorResult<ReplayHeaderData>;
  // The replay under a new (sanitized) name and saving time, as text.
  renameReplay(text: string, name: string, timestamp: number): DoorResult<string>;
  sanitizeReplayName(name: string): DoorResult<string>;
}

// One of the engine's own files, handed to the mount.
export interface EngineFile {
  name: string;
  bytes: Uint8Array;
}

// Every class the module exports.
export interface EngineClasses {
  StringTable: new () => StringTableBinding;
  ImageDecoder: new () => ImageDecoderBinding;
  // One match (match_session.ts wraps it).
  MatchSession: new () => MatchSessionBinding;
  // The terrain the view draws (view/terrain/terrain_data.ts declares its result).
  TerrainBuilder?: new () => TerrainBuilderBinding;
  // One sprite file packed into an index atlas (view/render/sprite_atlas.ts).
  SpriteAtlasBuilder?: new () => SpriteAtlasBuilderBinding;
}

export interface SpriteAtlasBuilderBinding {
  packShp(shp: Uint8Array, name: string): DoorResult<unknown>;
  delete(): void;
}

// The embind class behind view/terrain/terrain_data.ts: `build` answers the
// map's terrain with typed arrays over the engine's memory, valid until the
// builder's next call.
export interface TerrainBuilderBinding {
  build(mapName: string): DoorResult<unknown>;
  delete(): void;
}

export type EngineModule = EngineFunctions & EngineClasses;

// The module as the page uses it: values out, the named error thrown; the
// classes as they are (their wrappers unwrap their methods).
export interface EngineDoor extends EngineClasses {
  engineVersion(): string;
  productName(): string;
  parseIni(text: string): IniSectionData[];
  serializeIni(data: IniSectionData[] | Record<string, unknown>): string;
  mountImportedGameFromPageStorage(directory: EngineDirectoryAdapter, profileId: string): string[];
  mountGameFromPageStorage(directory: EngineDirectoryAdapter, profileId: string, engineFiles: EngineFile[]): string[];
  resolveMountedFile(name: string): MountedFileResolution;
  resolveMountedFiles(names: string[]): MountedFileResolution[];
  readMountedFiles(names: string[]): Array<Uint8Array | null>;
  readMixEntries(archive: Uint8Array, names: string[]): Array<Uint8Array | null>;
  crc32Continue(crc: number, chunk: Uint8Array): number;
  parseReplayHeader(text: string): ReplayHeaderData;
  renameReplay(text: string, name: string, timestamp: number): string;
  sanitizeReplayName(name: string): string;
}

type Binding = (...args: never[]) => DoorResult<unknown>;

const utf8 = new TextEncoder();

function bindingOf<K extends keyof EngineFunctions>(module: EngineModule, name: K): EngineFunctions[K] {
  const binding = module[name] as unknown;
  if (typeof binding !== 'function') throw new Error(`The engine module has no binding "${name}"`);
  return (binding as Binding).bind(module) as unknown as EngineFunctions[K];
}

export function openEngineDoor(module: EngineModule): EngineDoor {
  const engineVersion = bindingOf(module, 'engineVersion');
  const productName = bindingOf(module, 'productName');
  const parseIni = bindingOf(module, 'parseIni');
  const serializeIni = bindingOf(module, 'serializeIni');
  const mount = bindingOf(module, 'mountImportedGameFromPageStorage');
  const resolveMountedFile = bindingOf(module, 'resolveMountedFile');
  const resolveMountedFiles = bindingOf(module, 'resolveMountedFiles');
  const mountGame = bindingOf(module, 'mountGameFromPageStorage');
  const readMountedFiles = bindingOf(module, 'readMountedFiles');
  const readMixEntries = bindingOf(module, 'readMixEntries');
  const crc32Continue = bindingOf(module, 'crc32Continue');
  const parseReplayHeader = bindingOf(module, 'parseReplayHeader');
  const renameReplay = bindingOf(module, 'renameReplay');
  const sanitizeReplayName = bindingOf(module, 'sanitizeReplayName');
  for (const name of ['StringTable', 'ImageDecoder', 'MatchSession'] as const) {
    if (typeof module[name] !== 'function') throw new Error(`The engine module has no binding "${name}"`);
  }
  return {
    StringTable: module.StringTable,
    ImageDecoder: module.ImageDecoder,
    MatchSession: module.MatchSession,
    ...(module.TerrainBuilder ? { TerrainBuilder: module.TerrainBuilder } : {}),
    ...(module.SpriteAtlasBuilder ? { SpriteAtlasBuilder: module.SpriteAtlasBuilder } : {}),
    engineVersion: () => unwrap(engineVersion()),
    productName: () => unwrap(productName()),
    parseIni: (text) => JSON.parse(unwrap(parseIni(utf8.encode(text)))) as IniSectionData[],
    serializeIni: (data) => unwrap(serializeIni(packIniData(data))),
    mountImportedGameFromPageStorage: (directory, profileId) => unwrap(mount(directory, profileId)),
    resolveMountedFile: (name) => unwrap(resolveMountedFile(name)),
    resolveMountedFiles: (names) => JSON.parse(unwrap(resolveMountedFiles(names))) as MountedFileResolution[],
    mountGameFromPageStorage: (directory, profileId, files) => unwrap(mountGame(directory, profileId, files)),
    readMountedFiles: (names) => unwrap(readMountedFiles(names)),
    readMixEntries: (archive, names) => unwrap(readMixEntries(archive, names)),
    crc32Continue: (crc, chunk) => unwrap(crc32Continue(crc, chunk)),
    parseReplayHeader: (text) => unwrap(parseReplayHeader(text)),
    renameReplay: (text, name, timestamp) => unwrap(renameReplay(text, name, timestamp)),
    sanitizeReplayName: (name) => unwrap(sanitizeReplayName(name)),
  };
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
