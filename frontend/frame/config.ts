// The application configuration, config.ini, as the rest of the page sees it:
// every key of [General] with its default, debug logging, the error-report
// settings of [Sentry] and the download proxies of [CorsProxy].
//
// The file is read by the engine's INI reader (one INI dialect for the whole
// program); `ConfigIni` is the plain shape this module needs of the result.
// A configuration that could not be read is the empty configuration: every
// key at its default, with `loaded` false.

export type IniValue = string | string[];

export interface ConfigIniSection {
  name: string;
  entries: Array<[string, IniValue]>;
}

export interface ConfigIni {
  sections: ConfigIniSection[];
}

const TRUE_WORDS = new Set(['yes', 'true', '1', 'on']);
const FALSE_WORDS = new Set(['no', 'false', '0', 'off']);

export type DebugLogging = boolean | string | undefined;

export interface SentryConfig {
  dsn?: string;
  env?: string;
  defaultIntegrations: boolean;
  lazyLoad: boolean;
}

// One section; keys compare without regard to case, as the engine's do.
class Section {
  private readonly values = new Map<string, IniValue>();
  private readonly names: string[] = [];

  constructor(section: ConfigIniSection | undefined) {
    for (const [key, value] of section?.entries ?? []) {
      const lower = key.toLowerCase();
      if (!this.values.has(lower)) this.names.push(key);
      this.values.set(lower, value);
    }
  }

  // Keys as first written, in file order.
  keys(): string[] {
    return [...this.names];
  }

  text(key: string): string | undefined {
    const value = this.values.get(key.toLowerCase());
    const text = Array.isArray(value) ? value[0] : value;
    const trimmed = text?.trim();
    return trimmed ? trimmed : undefined;
  }

  bool(key: string, fallback: boolean): boolean {
    const word = this.text(key)?.toLowerCase();
    if (word === undefined) return fallback;
    if (TRUE_WORDS.has(word)) return true;
    if (FALSE_WORDS.has(word)) return false;
    return fallback;
  }

  number(key: string, fallback: number): number {
    const text = this.text(key);
    if (text === undefined) return fallback;
    const value = Number(text);
    return Number.isFinite(value) ? value : fallback;
  }
}

export class AppConfig {
  readonly loaded: boolean;
  private readonly general: Section;
  private readonly sentrySection: Section | undefined;
  private readonly corsProxy: Section;

  private constructor(ini: ConfigIni | undefined) {
    const find = (name: string) => ini?.sections.find((section) => section.name.toLowerCase() === name.toLowerCase());
    const general = find('General');
    this.loaded = general !== undefined;
    this.general = new Section(general);
    const sentry = this.loaded ? find('Sentry') : undefined;
    this.sentrySection = sentry ? new Section(sentry) : undefined;
    this.corsProxy = new Section(this.loaded ? find('CorsProxy') : undefined);
  }

  // A file without [General] counts as no configuration at all.
  static fromIni(ini: ConfigIni | undefined): AppConfig {
    return new AppConfig(ini);
  }

  static empty(): AppConfig {
    return new AppConfig(undefined);
  }

  get csfFile(): string {
    return this.general.text('csfFile') ?? 'ra2/general.csf';
  }
  get engine(): string {
    return this.general.text('engine') ?? 'ra2';
  }
  get defaultLanguage(): string {
    return this.general.text('defaultLanguage') ?? 'en-US';
  }
  // The preferred desktop viewport; 0 when the key is missing (the minimum
  // size then applies). With no configuration at all the viewport code uses
  // 1024 x 768 instead (see `loaded`).
  get viewportWidth(): number {
    return this.general.number('viewport.width', 0);
  }
  get viewportHeight(): number {
    return this.general.number('viewport.height', 0);
  }
  get gameresBaseUrl(): string | undefined {
    return this.general.text('gameresBaseUrl');
  }
  get gameResArchiveUrl(): string | undefined {
    return this.general.text('gameResArchiveUrl');
  }
  get gameResHttpBaseUrl(): string | undefined {
    return this.general.text('gameResHttpBaseUrl');
  }
  get mapsBaseUrl(): string | undefined {
    return this.general.text('mapsBaseUrl');
  }
  get modsBaseUrl(): string | undefined {
    return this.general.text('modsBaseUrl');
  }
  get serversUrl(): string {
    return this.general.text('serversUrl') ?? 'servers.ini';
  }
  get breakingNewsUrl(): string | undefined {
    return this.general.text('breakingNewsUrl');
  }
  get oldClientsBaseUrl(): string | undefined {
    return this.general.text('oldClientsBaseUrl');
  }
  get discordUrl(): string | undefined {
    return this.general.text('discordUrl');
  }
  get patchNotesUrl(): string | undefined {
    return this.general.text('patchNotesUrl');
  }
  get ladderRulesUrl(): string | undefined {
    return this.general.text('ladderRulesUrl');
  }
  get modSdkUrl(): string | undefined {
    return this.general.text('modSdkUrl');
  }
  get quickMatchEnabled(): boolean {
    return this.general.bool('quickMatchEnabled', false);
  }
  get unrankedQueueEnabled(): boolean {
    return this.general.bool('unrankedQueueEnabled', true);
  }
  get botsEnabled(): boolean {
    return this.general.bool('botsEnabled', false);
  }
  get devMode(): boolean {
    return this.general.bool('dev', false);
  }
  get debugGameState(): boolean {
    return this.general.bool('debugGameState', false);
  }

  // Empty: unset. A true word: on. "false", "0", "no", "off" in any case:
  // off. Anything else names a channel.
  get debugLogging(): DebugLogging {
    const text = this.general.text('debugLogging');
    if (text === undefined) return undefined;
    const word = text.toLowerCase();
    if (TRUE_WORDS.has(word)) return true;
    if (FALSE_WORDS.has(word)) return false;
    return text;
  }

  get sentry(): SentryConfig | undefined {
    const section = this.sentrySection;
    if (!section) return undefined;
    const config: SentryConfig = {
      defaultIntegrations: section.bool('defaultIntegrations', false),
      lazyLoad: section.bool('lazyLoad', true),
    };
    const dsn = section.text('dsn');
    const env = section.text('env');
    if (dsn !== undefined) config.dsn = dsn;
    if (env !== undefined) config.env = env;
    return config;
  }

  // The proxy URL prefix for downloads from `hostName`: the exact host name
  // first, then the longest ".suffix" key the host name ends with, then "*".
  corsProxyFor(hostName: string): string | undefined {
    const host = hostName.toLowerCase();
    let suffixMatch: { key: string; value: string } | undefined;
    let exact: string | undefined;
    for (const key of this.corsProxy.keys()) {
      const value = this.corsProxy.text(key);
      if (value === undefined) continue;
      const lower = key.toLowerCase();
      if (lower.startsWith('.')) {
        if (host.endsWith(lower) && (!suffixMatch || lower.length > suffixMatch.key.length)) {
          suffixMatch = { key: lower, value };
        }
      } else if (lower !== '*' && lower === host) {
        exact = value;
      }
    }
    return exact ?? suffixMatch?.value ?? this.corsProxy.text('*');
  }

  // The settings as read, for the boot's log line.
  summary(): Record<string, unknown> {
    return {
      loaded: this.loaded,
      csfFile: this.csfFile,
      engine: this.engine,
      defaultLanguage: this.defaultLanguage,
      viewport: `${this.viewportWidth}x${this.viewportHeight}`,
      gameresBaseUrl: this.gameresBaseUrl ?? null,
      serversUrl: this.serversUrl,
      quickMatchEnabled: this.quickMatchEnabled,
      unrankedQueueEnabled: this.unrankedQueueEnabled,
      botsEnabled: this.botsEnabled,
      debugLogging: this.debugLogging ?? null,
      dev: this.devMode,
    };
  }
}
