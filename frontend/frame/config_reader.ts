// Reading config.ini: fetched from the page's origin and parsed by the
// engine's INI reader, so the page and the engine agree on one INI dialect.
// This is the only place that turns the file's text into a ConfigIni.
import type { EngineDoor } from '../engine/engine_module';
import { AppConfig, type ConfigIni, type ConfigIniSection, type IniValue } from './config';
import { log } from './log';
import { versioned } from './version';

export const CONFIG_LOAD_FAILED =
  'Failed to load application configuration (config.ini). Using minimal defaults. Some features may not work.';

function iniValue(value: unknown): IniValue {
  return Array.isArray(value) ? value.map(String) : value === undefined || value === null ? '' : String(value);
}

// Plain data from the engine's parse of `text`.
export function parseConfigIni(engine: Pick<EngineDoor, 'parseIni'>, text: string): ConfigIni {
  return {
    sections: engine.parseIni(text).map((section): ConfigIniSection => ({
      name: section.name,
      entries: section.entries.map(({ key, value }): [string, IniValue] => [key, iniValue(value)]),
    })),
  };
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
