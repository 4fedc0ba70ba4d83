// Reading config.ini: fetched from the page's origin and parsed by the
// engine's INI reader, so the page and the engine agree on one INI dialect.
// This is the only place that turns the file's text into a ConfigIni.
import type { EngineModule } from '../engine/engine_module';
import { AppConfig, type ConfigIni, type ConfigIniSection, type IniValue } from './config';
import { log } from './log';
import { versioned } from './version';

export const CONFIG_LOAD_FAILED =
  'Failed to load application configuration (config.ini). Using minimal defaults. Some features may not work.';

interface IniSectionBinding {
  getKeys?(): unknown;
  keys?(): unknown;
  get?(key: string): unknown;
  getString?(key: string): unknown;
}

interface IniFileBinding {
  getSectionNames?(): unknown;
  sectionNames?(): unknown;
  getSection?(name: string): IniSectionBinding | null | undefined;
  delete?(): void;
}

type IniEngine = EngineModule & {
  IniFile?: new (text: string, name?: string) => IniFileBinding;
  parseIni?: (text: string, name?: string) => unknown;
};

function list(value: unknown): string[] {
  if (Array.isArray(value)) return value.map(String);
  if (value && typeof value === 'object' && 'size' in value && 'get' in value) {
    const vector = value as { size(): number; get(i: number): unknown; delete?(): void };
    const out: string[] = [];
    for (let i = 0; i < vector.size(); ++i) out.push(String(vector.get(i)));
    vector.delete?.();
    return out;
  }
  return [];
}

function iniValue(value: unknown): IniValue {
  return Array.isArray(value) ? value.map(String) : value === undefined || value === null ? '' : String(value);
}

// Plain data from the engine's parse of `text`.
export function parseConfigIni(engine: EngineModule, text: string): ConfigIni {
  const ini = engine as IniEngine;
  if (typeof ini.parseIni === 'function') {
    const parsed = ini.parseIni(text, 'config.ini') as { sections?: Array<{ name: string; entries?: unknown }> };
    return {
      sections: (parsed.sections ?? []).map((section): ConfigIniSection => ({
        name: String(section.name),
        entries: Array.isArray(section.entries)
          ? (section.entries as Array<[unknown, unknown]>).map(([key, value]) => [String(key), iniValue(value)])
          : Object.entries((section.entries ?? {}) as Record<string, unknown>).map(([key, value]) => [key, iniValue(value)]),
      })),
    };
  }
  if (typeof ini.IniFile === 'function') {
    const file = new ini.IniFile(text, 'config.ini');
    try {
      const names = list(file.getSectionNames?.() ?? file.sectionNames?.());
      return {
        sections: names.map((name) => {
          const section = file.getSection?.(name);
          const keys = list(section?.getKeys?.() ?? section?.keys?.());
          return {
            name,
            entries: keys.map((key): [string, IniValue] => [key, iniValue(section?.get?.(key) ?? section?.getString?.(key))]),
          };
        }),
      };
    } finally {
      file.delete?.();
    }
  }
  throw new Error('The engine module has no INI reader');
}

export type FetchLike = (url: string, init?: RequestInit) => Promise<Response>;

// Fetches and parses config.ini; any failure (no file, no [General], a parse
// error) logs the fixed message and gives the empty configuration.
export async function loadAppConfig(
  fetchFile: FetchLike,
  parse: (text: string) => ConfigIni,
  url = '/config.ini',
): Promise<AppConfig> {
  try {
    const response = await fetchFile(versioned(url));
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const config = AppConfig.fromIni(parse(await response.text()));
    if (!config.loaded) throw new Error('config.ini has no [General] section');
    return config;
  } catch (error) {
    log.error(CONFIG_LOAD_FAILED, error);
    return AppConfig.empty();
  }
}
