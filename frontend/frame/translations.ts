// Loading the translation tables at start-up: the configured CSF file of the
// front end, then the locale file of its language (or of the configured
// default language), both into the lowest layer of the string table. The
// locale file comes second, so within that layer its texts win over the
// CSF's; the game's own CSF files, merged later into higher layers, win over
// both.
import type { Strings } from '../engine/strings';
import type { AppConfig } from './config';
import type { FetchLike } from './config_reader';
import { log } from './log';
import { versioned } from './version';

export interface TranslationsResult {
  locale: string;
  csfLoaded: boolean;
  localeLoaded: boolean;
}

export async function loadTranslations(
  fetchFile: FetchLike,
  strings: Strings,
  config: Pick<AppConfig, 'csfFile' | 'defaultLanguage'>,
): Promise<TranslationsResult> {
  let locale = config.defaultLanguage;
  let csfLoaded = false;
  try {
    const response = await fetchFile(`/${config.csfFile}`);
    if (!response.ok) throw new Error(`HTTP ${response.status} for ${config.csfFile}`);
    const merged = strings.fromCsf(
      new Uint8Array(await response.arrayBuffer()),
      'application-fallback',
      config.csfFile,
    );
    if (merged.locale) locale = merged.locale;
    csfLoaded = true;
  } catch (error) {
    log.warn('[Application] Falling back to empty Strings object for CSF part.', error);
  }

  let localeLoaded = false;
  const file = `res/locale/${locale}.json`;
  try {
    const response = await fetchFile(versioned(`/${file}`));
    if (!response.ok) throw new Error(`HTTP ${response.status} for ${file}`);
    const table = (await response.json()) as unknown;
    if (!table || typeof table !== 'object' || Array.isArray(table)) throw new Error(`${file} is not a JSON object`);
    const merged = strings.fromJson(table as Record<string, unknown>, 'application-fallback', file);
    log.info(`[Application] Loaded ${merged.added} texts for locale ${locale} from ${file}`);
    localeLoaded = true;
  } catch (error) {
    log.warn(`[Application] Could not load the locale file ${file}`, error);
  }
  return { locale, csfLoaded, localeLoaded };
}
