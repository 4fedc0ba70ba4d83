// Application: the page's root object. `main` runs the start-up after the
// page boot: configuration, viewport, translations, splash texts, listeners,
// content selection and the game-resource phase, then rules and routes.
//
// Until the game-resource phase exists in this build, `main` stops at the
// "game-files-needed" state and says so on the splash; it never reports a
// start it did not make.
import { loadEngineModule, openEngineDoor, type EngineDoor, type EngineModule } from '../engine/engine_module';
import { Strings } from '../engine/strings';
import { AppConfig } from './config';
import { loadAppConfig, parseConfigIni, type FetchLike } from './config_reader';
import { FullScreen } from './fullscreen';
import { readBootOptions, type BootOptions } from './general_options';
import { loadErrorText } from './load_errors';
import { log } from './log';
import type { NativeShell } from './native_shell';
import { Router } from './routing';
import { showPageMessageBox, splashImageForProfile, type Splash } from './splash';
import { loadTranslations } from './translations';
import {
  GameResSourceType,
  parseGameResConfig,
  serializeGameResConfig,
  type GameResConfig,
} from './gameres_import/game_res_config';

export { GameResSourceType, parseGameResConfig, serializeGameResConfig, type GameResConfig };
import { applyViewport, computeViewport, type Size, type Viewport } from './viewport';

export const MISSING_ROOT_MESSAGE = 'CRITICAL: Missing root element #velmar-root for the application.';
export const GAME_FILES_REQUIRED = 'Original game files must be provided.';
const GAME_RES_KEY = '_r_gameRes';
// Dispatched on the window by whatever changes the resolution option.
export const RESOLUTION_CHANGE_EVENT = 'kestrum:resolutionchange';

// "content-ready": the game is mounted, and no menus exist in this build
// yet; the splash with the game's picture stays.
export type BootState = 'starting' | 'missing-root' | 'game-files-needed' | 'load-error' | 'content-ready' | 'ready';

export type EngineProfile = 'ra2' | 'yr';

export interface ContentSelection {
  profile: string;
  id?: string;
}

// The saved source, if it can be used: an unreadable value is ignored, and so
// is a download source with no base URL of its own and none configured.
export function readSavedGameResSource(
  storage: Pick<Storage, 'getItem'> | undefined,
  config: Pick<AppConfig, 'gameresBaseUrl'>,
): GameResConfig | undefined {
  let saved: GameResConfig;
  try {
    const text = storage?.getItem(GAME_RES_KEY);
    if (!text) return undefined;
    saved = parseGameResConfig(text);
  } catch (error) {
    log.warn('[Application] Ignoring the saved game-resource source:', error);
    return undefined;
  }
  if (saved.source === GameResSourceType.Cdn && !saved.cdnUrl && !config.gameresBaseUrl) return undefined;
  return saved;
}

// A download source is not kept (the next boot offers the choice again);
// any other source is.
export function saveGameResSource(
  storage: Pick<Storage, 'setItem' | 'removeItem'> | undefined,
  source: GameResConfig,
): void {
  if (!storage) return;
  if (source.source === GameResSourceType.Cdn) storage.removeItem(GAME_RES_KEY);
  else storage.setItem(GAME_RES_KEY, serializeGameResConfig(source));
}

// `source` is what the phase chose, or absent when the saved one stands.
export type GameResourceOutcome = { ready: false } | { ready: true; source?: GameResConfig; archives?: string[] };

export interface ApplicationHooks {
  resolveContent?(): Promise<ContentSelection>;
  gameResourcePhase?(app: Application, saved: GameResConfig | undefined): Promise<GameResourceOutcome>;
  buildRules?(app: Application): Promise<void>;
  registerRoutes?(router: Router, app: Application): void;
}

export interface ApplicationEnvironment {
  win: Window;
  doc: Document;
  shell: NativeShell;
  splash: Splash;
  fetch?: FetchLike;
  loadEngine?: () => Promise<EngineModule>;
  hooks?: ApplicationHooks;
  // Told of every state the boot reaches, also while it waits for the user.
  onStateChange?: (state: BootState) => void;
}

const DEV_ROUTES = [
  '/vxltest',
  '/lobbytest',
  '/soundtest',
  '/buildtest',
  '/inftest',
  '/airtest',
  '/vehicletest',
  '/shptest',
  '/worldscenetest',
  '/unitmovementtest',
  '/perftest',
  '/scenesandbox',
  '/liveinteraction',
];

export class Application {
  state: BootState = 'starting';
  config: AppConfig = AppConfig.empty();
  strings: Strings | undefined;
  locale = 'en-US';
  engine: EngineDoor | undefined;
  activeEngine: EngineProfile = 'ra2';
  content: ContentSelection = { profile: 'ra2' };
  viewport: Viewport;
  gameRunning = false;
  // The archives of the mounted game, in mount order.
  mountedArchives: string[] = [];
  readonly fullScreen: FullScreen;
  readonly router: Router;

  private options: BootOptions;
  private readonly cleanups: Array<() => void> = [];
  private readonly fetchFile: FetchLike;

  constructor(private readonly env: ApplicationEnvironment) {
    const { win } = env;
    this.fetchFile = env.fetch ?? ((url, init) => win.fetch(url, init));
    this.viewport = computeViewport(this.viewportInput({ width: win.innerWidth, height: win.innerHeight }));
    this.options = readBootOptions(this.localStorage());
    this.fullScreen = new FullScreen(env.shell, win, env.doc);
    this.router = new Router(win);
    this.updateViewport();
  }

  async main(): Promise<BootState> {
    const { doc, splash } = this.env;
    if (!doc.getElementById('velmar-root')) {
      doc.body.append(doc.createTextNode(MISSING_ROOT_MESSAGE));
      log.error(MISSING_ROOT_MESSAGE);
      return (this.state = 'missing-root');
    }

    splash.setText('Initializing...');
    this.engine = openEngineDoor(await (this.env.loadEngine ?? loadEngineModule)());
    const engine = this.engine;
    this.config = await loadAppConfig(this.fetchFile, (text) => parseConfigIni(engine, text));
    log.info('[Application] Configuration:', JSON.stringify(this.config.summary()));
    log.info(`[Application] Server list at ${this.config.serversUrl}`);
    // Error reports go nowhere in this build: the hook only logs.
    if (this.config.sentry?.dsn) log.info('[Sentry] Error reporting is not part of this build; errors are only logged');

    this.activeEngine = 'ra2';
    this.options = readBootOptions(this.localStorage());
    this.updateViewport();

    splash.setText('Loading translations...');
    this.strings = new Strings(engine);
    const translations = await loadTranslations(this.fetchFile, this.strings, this.config);
    this.locale = translations.locale;
    this.env.doc.documentElement.lang = this.locale;

    const strings = this.strings;
    splash.setText(strings.get('gui:loadingex'));
    splash.setNotice([strings.get('txt_copyright'), strings.get('gui:wwbrand')], strings.get('ts:disclaimer'));

    await this.installListeners();

    const content = await this.resolveContent();
    this.content = content;
    this.activeEngine = content.profile === 'ra2' ? 'ra2' : 'yr';
    splash.setBackground(splashImageForProfile(content.profile));
    if (this.env.shell.isAndroidShell()) this.openLauncherLink(`ra2launcher://${this.activeEngine}`);

    const saved = readSavedGameResSource(this.localStorage(), this.config);
    let outcome: GameResourceOutcome;
    try {
      outcome = this.env.hooks?.gameResourcePhase
        ? await this.env.hooks.gameResourcePhase(this, saved)
        : { ready: false };
    } catch (error) {
      this.showLoadError(error);
      return (this.state = 'load-error');
    }
    if (!outcome.ready) {
      this.showGameFilesNeeded();
      return this.announce('game-files-needed');
    }
    this.mountedArchives = outcome.archives ?? [];

    try {
      if (outcome.source) saveGameResSource(this.localStorage(), outcome.source);
      await this.env.hooks?.buildRules?.(this);
    } catch (error) {
      log.error('[Application] Building the rules failed:', error);
      this.showLoadError(error);
      return (this.state = 'load-error');
    }

    if (!this.env.hooks?.registerRoutes) {
      splash.setText(strings.get('gui:loadingex'));
      log.info(
        `[Application] Game content is mounted (${this.mountedArchives.length} archives); the menus are not part of this build.`,
      );
      return this.announce('content-ready');
    }
    this.registerRoutes();
    this.router.listen();
    await this.router.route();
    splash.clear();
    return (this.state = 'ready');
  }

  // The splash's "game files are needed" panel; the game-resource dialog
  // shows over it while the phase waits for the user.
  showGameFilesNeeded(): void {
    const strings = this.strings;
    if (strings)
      this.env.splash.showState(
        'game-files-needed',
        strings.get('ts:gameres_required'),
        strings.get('ts:gameres_required_detail'),
      );
    log.info('[Application] Game files are needed; start-up stops here.');
  }

  announce(state: BootState): BootState {
    this.state = state;
    this.env.onStateChange?.(state);
    return state;
  }

  destroy(): void {
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    this.fullScreen.dispose();
    void this.router.destroy();
  }

  // --- viewport ------------------------------------------------------------------

  private viewportInput(available: Size) {
    const configured = this.config?.loaded
      ? { width: this.config.viewportWidth, height: this.config.viewportHeight }
      : undefined;
    return {
      available,
      mobile: this.env.win.matchMedia?.('(pointer: coarse)').matches ?? false,
      fullScreen: this.fullScreen?.isFullScreen() ?? false,
      desktopHost: this.env.shell.isDesktopHost(),
      gameRunning: this.gameRunning,
      preferred: this.options?.resolution,
      configured,
    };
  }

  private availableSize(): Size {
    const { win, doc } = this.env;
    const visual = win.visualViewport;
    let width = visual ? visual.width : win.innerWidth;
    let height = visual ? visual.height : win.innerHeight;
    const style = win.getComputedStyle?.(doc.body);
    if (style) {
      width -= (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
      height -= (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
    }
    return { width: Math.max(1, width), height: Math.max(1, height) };
  }

  updateViewport(): Viewport {
    this.viewport = computeViewport(this.viewportInput(this.availableSize()));
    const root = this.env.doc.getElementById('velmar-root');
    if (root) applyViewport(root, this.viewport);
    return this.viewport;
  }

  private async installListeners(): Promise<void> {
    const { win } = this.env;
    const update = () => this.updateViewport();
    const listen = (
      target: EventTarget | null | undefined,
      type: string,
      listener: (event: Event) => void = update,
    ) => {
      if (!target) return;
      target.addEventListener(type, listener);
      this.cleanups.push(() => target.removeEventListener(type, listener));
    };
    listen(win, 'resize');
    listen(win, 'orientationchange');
    listen(win.visualViewport, 'resize');
    listen(win, RESOLUTION_CHANGE_EVENT, (event) => this.onResolutionChange(event));
    this.cleanups.push(this.fullScreen.onChange(update));
    await this.fullScreen.init();
    this.updateViewport();
  }

  // The resolution option changed: the event's detail may carry the new
  // resolution ({resolution: size, or null for fit-to-window}); without it the
  // stored general options are read again.
  private onResolutionChange(event: Event): void {
    const detail = (event as CustomEvent<unknown>).detail;
    if (detail && typeof detail === 'object' && 'resolution' in detail) {
      const resolution = (detail as { resolution?: Size | null }).resolution;
      this.options = resolution ? { resolution: { width: resolution.width, height: resolution.height } } : {};
    } else {
      this.options = readBootOptions(this.localStorage());
    }
    this.updateViewport();
  }

  // --- content and game resources -------------------------------------------

  private async resolveContent(): Promise<ContentSelection> {
    if (this.env.hooks?.resolveContent) return this.env.hooks.resolveContent();
    let content: string | null = null;
    try {
      content = new URL(this.env.win.location.href).searchParams.get('content');
    } catch {
      // no usable URL: the default content
    }
    const profile =
      content === 'builtin:yr' || content?.startsWith('mod:')
        ? 'yr'
        : content === 'builtin:mental-omega'
          ? 'mental-omega'
          : this.config.engine === 'yr'
            ? 'yr'
            : 'ra2';
    return { profile, ...(content ? { id: content } : {}) };
  }

  private showLoadError(error: unknown): void {
    const strings = this.strings;
    if (!strings) {
      log.error('[Application] Loading the game files failed:', error);
      return;
    }
    const message = loadErrorText(error, strings);
    if (!message.explained) log.error('[Application] Loading the game files failed:', error);
    showPageMessageBox(this.env.doc, message.text, {
      fatal: message.fatal,
      buttonText: strings.get('GUI:Ok'),
      onDismiss: () => this.env.win.location.reload(),
    });
  }

  // --- routes ------------------------------------------------------------------

  private registerRoutes(): void {
    for (const path of DEV_ROUTES) {
      this.router.register(path, () => ({
        start: () => log.warn(`[Application] The developer tool ${path} is not part of this build`),
      }));
    }
    this.env.hooks?.registerRoutes?.(this.router, this);
  }

  private openLauncherLink(url: string): void {
    const link = this.env.doc.createElement('a');
    link.href = url;
    link.click();
  }

  private localStorage(): Storage | undefined {
    try {
      return this.env.win.localStorage;
    } catch {
      return undefined;
    }
  }
}
