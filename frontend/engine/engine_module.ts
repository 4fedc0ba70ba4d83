// Loads the engine (C++ compiled to WebAssembly) into the page. The module's
// glue and its .wasm are served from the embedded file table next to the page;
// the .wasm is fetched with the application/wasm type, so it compiles while it
// downloads.

// The embind class behind `Strings` (strings.ts).
export interface StringTableBinding {
  mergeCsf(bytes: Uint8Array, layer: string, file: string, archive: string): unknown;
  mergeEntries(object: Record<string, unknown>, layer: string, file: string): unknown;
  setValue(key: string, text: string, layer: string): void;
  has(key: string): boolean;
  get(key: string, args: Array<string | number>): string;
  getKeys(): unknown;
  explain(key: string): unknown;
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
// What a guarded binding answers: its value, or the C++ error's class name and text.
export type BindingResult<T> = { ok: true; value: T } | { ok: false; error: { name: string; message: string } };
export interface ImageDecoderBinding {
  describeShp(shp: Uint8Array, name: string): BindingResult<ShpDescription>;
  decodeShp(shp: Uint8Array, palette: Uint8Array, frame: number, name: string): BindingResult<RgbaResult>;
  decodePcx(pcx: Uint8Array): BindingResult<RgbaResult>;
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

export interface EngineModule {
  engineVersion(): string;
  productName(): string;
  StringTable: new () => StringTableBinding;
  ImageDecoder: new () => ImageDecoderBinding;
  parseIni(text: string): IniSectionData[];
  serializeIni(data: IniSectionData[] | Record<string, unknown>): string;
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
