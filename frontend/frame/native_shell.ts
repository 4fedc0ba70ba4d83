// nativeShell: the one place that knows which setting the page runs in (the
// desktop host, a native mobile shell, or a plain browser) and gives the rest
// of the page the same operations in all three: pick and import the game
// folder, pick a mod source and read its files, build URLs of the host's file
// schemes, and use the host window's full-screen state.
//
// Settings are worked out on every query from the page URL and the globals
// that the host or a shell installs; nothing is cached across queries except
// the shell record, which is created once from the URL when asked for.
//
// Host commands go through the host bridge; a rejected command rejects here
// with an Error whose message is the host's text, unchanged.
import { disposeOnce, type ContentSource, type ContentSourceFile } from './content_source';
import { gamePathKey, normalizeGamePath } from './game_path';
import { log } from './log';

const TAG = '[nativeShell]';

// The app scheme of the desktop host and the bridge object it injects.
export const APP_SCHEME = 'kestrum';

export const ANDROID_MENU_VIDEO_ROOT = '/native-media/android/menu-video';
export const IOS_MENU_VIDEO_ROOT = '/native-media/ios/menu-video';

export interface HostDialogFilter {
  name: string;
  extensions: string[];
}

export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  dialog: {
    open(options: {
      directory?: boolean;
      multiple?: boolean;
      recursive?: boolean;
      title?: string;
      filters?: HostDialogFilter[];
    }): Promise<string | string[] | null>;
    save?(options: { title?: string; defaultPath?: string }): Promise<string | null>;
    message?(text: string, options?: { title?: string; kind?: string }): Promise<unknown>;
  };
  window?: {
    isFullscreen(): Promise<boolean>;
    setFullscreen(value: boolean): Promise<unknown>;
    onResized(callback: () => void): () => void;
  };
}

export interface ShellRecord {
  platform: string;
  version: string;
  menuVideoRoot?: string;
  thermalState?: string;
}

export interface AndroidBridge {
  pickGameDirectory?(): boolean | void;
  pickModDirectory?(): boolean | void;
  pickModArchives?(): boolean | void;
  deleteNativeModImport?(token: string): void;
  finishModImport?(): void;
  platformReady?(): void;
  startModDownload?(url: string, requestId: string): boolean | void;
  cancelModDownload?(requestId: string): void;
  deleteModDownload?(token: string): void;
}

export interface ImportResult {
  fileCount: number;
  totalBytes: number;
  [member: string]: unknown;
}

export interface PowerHints {
  thermal?: string;
  lowPower?: boolean;
}

// What nativeShell needs of the window; the real window in the page, a fake
// in tests.
export interface ShellWindow {
  location: { href: string };
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  __KESTRUM_HOST__?: HostBridge;
  __RA2_SHELL__?: ShellRecord;
  Ra2Android?: AndroidBridge;
  webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): unknown } | undefined> };
  document?: unknown;
  [global: string]: unknown;
}

export type ModSourceKind = 'directory' | 'archives';

// The browser pickers (folder and file pickers, archive extraction in the
// page) plug in here; without them a browser offers no mod pick.
export type BrowserModPicker = (
  kind: ModSourceKind,
  options: { multiple: boolean; onProgress?: (text: string) => void },
) => Promise<ContentSource | undefined>;

interface NativeAnswer {
  success?: boolean;
  error?: string;
  token?: string;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function megabytes(bytes: unknown): number {
  const value = Number(bytes);
  return Number.isFinite(value) ? Math.round(value / (1024 * 1024)) : 0;
}

function count(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

// "Copying mod files... 12 / 40 MB (3 / 10 files)"; the totals are left out
// while they are unknown (0).
export function modCopyProgressText(event: {
  copiedBytes?: unknown;
  totalBytes?: unknown;
  copiedFiles?: unknown;
  totalFiles?: unknown;
}): string {
  const totalMb = megabytes(event.totalBytes);
  const totalFiles = count(event.totalFiles);
  const mb = `${megabytes(event.copiedBytes)}${count(event.totalBytes) > 0 ? ` / ${totalMb}` : ''} MB`;
  const files = `${count(event.copiedFiles)}${totalFiles > 0 ? ` / ${totalFiles}` : ''} files`;
  return `Copying mod files... ${mb} (${files})`;
}

// A size as a mod importer lists it; anything but a finite number reads as 0.
function listedSize(size: unknown): number {
  return typeof size === 'number' && Number.isFinite(size) ? size : 0;
}

// A mod source whose files the host serves over HTTP. Each read fetches
// fileUrl(the listed spelling) of the named file, matched without regard to
// letter case; `importer` names the importer in the read error.
function servedModSource(
  win: ShellWindow,
  kind: ModSourceKind,
  name: unknown,
  files: ContentSourceFile[],
  byKey: Map<string, string>,
  fileUrl: (stored: string) => string,
  importer: string,
  dispose: () => Promise<void>,
): ContentSource {
  return {
    kind,
    ...(typeof name === 'string' && name ? { name } : {}),
    files,
    readFile: async (path: string) => {
      const stored = byKey.get(gamePathKey(path)) ?? normalizeGamePath(path);
      const response = await win.fetch(fileUrl(stored), { cache: 'no-store' });
      if (!response.ok || !response.body) throw new Error(`${importer} mod file could not be read (${path})`);
      return response.body;
    },
    dispose,
  };
}

function encodePath(path: string): string {
  return path.split('/').map(encodeURIComponent).join('/');
}

export class NativeShell {
  private thermal: string | undefined;
  private lowPower = false;
  private readonly downloads = new Map<string, (event: Record<string, unknown>) => void>();

  constructor(
    private readonly win: ShellWindow,
    private readonly browserModPicker?: BrowserModPicker,
  ) {}

  // --- settings ------------------------------------------------------------

  private url(): URL {
    return new URL(this.win.location.href);
  }

  isDesktopHost(): boolean {
    if (this.win.__KESTRUM_HOST__) return true;
    try {
      const url = this.url();
      return url.protocol === `${APP_SCHEME}:` || url.hostname === `${APP_SCHEME}.localhost`;
    } catch {
      return false;
    }
  }

  // The shell record; created from the URL on the first query when the page
  // was opened with ?shell, and never changed once it exists.
  shellRecord(): ShellRecord | undefined {
    if (this.win.__RA2_SHELL__) return this.win.__RA2_SHELL__;
    let params: URLSearchParams;
    try {
      params = this.url().searchParams;
    } catch {
      return undefined;
    }
    if (!params.has('shell')) return undefined;
    const platform = params.get('platform') || 'native';
    const record: ShellRecord = { platform, version: params.get('shellVersion') || '0.1.0' };
    const root = params.get('menuVideoRoot');
    if (root === ANDROID_MENU_VIDEO_ROOT || root === IOS_MENU_VIDEO_ROOT) record.menuVideoRoot = root;
    else if (platform === 'android') record.menuVideoRoot = ANDROID_MENU_VIDEO_ROOT;
    else if (platform === 'ios') record.menuVideoRoot = IOS_MENU_VIDEO_ROOT;
    this.win.__RA2_SHELL__ = record;
    return record;
  }

  isNativeShell(): boolean {
    return this.shellRecord() !== undefined;
  }

  isAndroidShell(): boolean {
    return this.shellRecord()?.platform === 'android';
  }

  isIosShell(): boolean {
    return this.shellRecord()?.platform === 'ios';
  }

  private android(): AndroidBridge | undefined {
    return this.isAndroidShell() ? this.win.Ra2Android : undefined;
  }

  private iosHandler(): { postMessage(message: unknown): unknown } | undefined {
    return this.isIosShell() ? this.win.webkit?.messageHandlers?.ra2Native : undefined;
  }

  private host(): HostBridge {
    const host = this.win.__KESTRUM_HOST__;
    if (!host) throw new Error('The desktop host bridge is not available');
    return host;
  }

  hasNativeGamePicker(): boolean {
    return (
      this.isDesktopHost() ||
      typeof this.android()?.pickGameDirectory === 'function' ||
      this.iosHandler() !== undefined
    );
  }

  hasAndroidModPicker(): boolean {
    const android = this.android();
    return typeof android?.pickModDirectory === 'function' || typeof android?.pickModArchives === 'function';
  }

  isModImportAvailable(): boolean {
    return this.hasAndroidModPicker() || this.isDesktopHost() || this.win.document !== undefined;
  }

  // --- scheme URLs ----------------------------------------------------------

  schemeBaseUrl(scheme: string): string {
    let protocol = '';
    try {
      protocol = this.url().protocol;
    } catch {
      // an unparsable page URL counts as not served over http
    }
    if (protocol === 'http:' || protocol === 'https:') return `http://${scheme}.localhost`;
    return `${scheme}://localhost`;
  }

  gameResBaseUrl(): string {
    return this.schemeBaseUrl('gameres');
  }

  gameResFileUrl(path: string): string {
    return `${this.gameResBaseUrl()}/${encodePath(path)}`;
  }

  modImportBaseUrl(token: string): string {
    return `${this.schemeBaseUrl('modres')}/${encodeURIComponent(token)}`;
  }

  modImportFileUrl(token: string, path: string): string {
    return `${this.modImportBaseUrl(token)}/${encodePath(path)}`;
  }

  // --- the game folder --------------------------------------------------------

  // Picks the game folder and imports it; true when files were imported,
  // false when the user cancelled or the setting offers no native picker.
  async pickAndImportGameDirectory(onProgress?: (progress: unknown) => void): Promise<boolean> {
    if (this.isDesktopHost()) return this.importGameDirectoryOnDesktop();
    if (typeof this.android()?.pickGameDirectory === 'function' || this.iosHandler()) {
      return this.importGameDirectoryInShell(onProgress);
    }
    return false;
  }

  private async importGameDirectoryOnDesktop(): Promise<boolean> {
    const host = this.host();
    const chosen = await host.dialog.open({
      directory: true,
      multiple: false,
      recursive: true,
      title: "Select your Red Alert 2 / Yuri's Revenge folder",
    });
    const sourcePath = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!sourcePath) return false;
    const result = (await host.invoke('import_game_directory', { sourcePath })) as ImportResult;
    log.info(
      `${TAG} Imported ${result.fileCount} game files (${result.totalBytes} bytes) from the selected desktop folder`,
    );
    return true;
  }

  private importGameDirectoryInShell(onProgress?: (progress: unknown) => void): Promise<boolean> {
    const win = this.win;
    return new Promise<boolean>((resolve, reject) => {
      const clear = () => {
        delete win.__RA2_NATIVE_GAME_RES_CALLBACK__;
        delete win.__RA2_NATIVE_GAME_RES_PROGRESS__;
      };
      const answer = (result: NativeAnswer | undefined) => {
        clear();
        if (result?.success) resolve(true);
        else if (result?.error) reject(new Error(result.error));
        else resolve(false);
      };
      win.__RA2_NATIVE_GAME_RES_CALLBACK__ = answer;
      win.__RA2_NATIVE_GAME_RES_PROGRESS__ = (progress: unknown) => onProgress?.(progress);
      try {
        const android = this.android();
        if (typeof android?.pickGameDirectory === 'function') {
          if (android.pickGameDirectory() === false) answer(undefined);
        } else {
          this.iosHandler()?.postMessage({ action: 'pickGameDirectory' });
        }
      } catch (error) {
        answer({ success: false, error: errorText(error) });
      }
    });
  }

  // --- mod sources ------------------------------------------------------------

  // Picks a mod folder or archives; nothing when the user cancelled. The
  // Android shell's pickers come first, then the desktop host's, then the
  // browser's.
  async pickModSource(
    kind: ModSourceKind,
    options: { multiple?: boolean; onProgress?: (text: string) => void } = {},
  ): Promise<ContentSource | undefined> {
    const multiple = options.multiple ?? false;
    if (this.hasAndroidModPicker()) return this.pickModSourceOnAndroid(kind, options.onProgress);
    if (this.isDesktopHost()) return this.pickModSourceOnDesktop(kind, multiple, options.onProgress);
    if (this.browserModPicker) return this.browserModPicker(kind, { multiple, onProgress: options.onProgress });
    return undefined;
  }

  // The "auto" pick: the picker that suits the setting, then `consume`; the
  // source is disposed and the Android shell told that the import finished
  // whatever happens.
  async withPickedModSource<T>(
    kind: ModSourceKind,
    consume: (source: ContentSource) => Promise<T>,
    onProgress?: (text: string) => void,
  ): Promise<T | undefined> {
    let chosenKind = kind;
    let multiple = false;
    const android = this.android();
    if (this.hasAndroidModPicker() && android) {
      if (kind === 'archives' && typeof android.pickModArchives === 'function') chosenKind = 'archives';
      else if (typeof android.pickModDirectory === 'function') chosenKind = 'directory';
      else chosenKind = 'archives';
    } else if (this.isDesktopHost()) {
      chosenKind = kind === 'directory' ? 'directory' : 'archives';
      multiple = chosenKind === 'archives';
    } else {
      multiple = kind === 'archives';
    }
    let source: ContentSource | undefined;
    try {
      source = await this.pickModSource(chosenKind, { multiple, onProgress });
      return source ? await consume(source) : undefined;
    } finally {
      try {
        await source?.dispose();
      } finally {
        this.finishAndroidModImport();
      }
    }
  }

  private finishAndroidModImport(): void {
    try {
      this.android()?.finishModImport?.();
    } catch (error) {
      log.warn(`${TAG} finishModImport failed`, error);
    }
  }

  private async pickModSourceOnDesktop(
    kind: ModSourceKind,
    multiple: boolean,
    onProgress?: (text: string) => void,
  ): Promise<ContentSource | undefined> {
    const host = this.host();
    const chosen =
      kind === 'directory'
        ? await host.dialog.open({
            directory: true,
            multiple: false,
            recursive: true,
            title: 'Select an extracted mod folder',
          })
        : await host.dialog.open({
            directory: false,
            multiple,
            title: 'Select mod ZIP archive(s)',
            filters: [{ name: 'Mod ZIP archives', extensions: ['zip'] }],
          });
    const list = chosen === null || chosen === undefined ? [] : Array.isArray(chosen) ? chosen : [chosen];
    const sourcePaths = list.filter((path): path is string => typeof path === 'string' && path.length > 0);
    if (sourcePaths.length === 0) return undefined;

    onProgress?.(kind === 'directory' ? 'Preparing mod folder...' : 'Extracting mod ZIP archive...');
    const result = (await host.invoke('import_mod_source', { sourcePaths, sourceKind: kind })) as {
      token?: unknown;
      sourceName?: unknown;
      files?: unknown;
    } | null;
    const token = typeof result?.token === 'string' ? result.token : '';
    const listed = Array.isArray(result?.files) ? (result.files as Array<{ path?: unknown; size?: unknown }>) : [];
    if (!token || listed.length === 0) throw new Error('The desktop mod importer returned no readable files');

    const files: ContentSourceFile[] = listed.map((file) => ({
      path: normalizeGamePath(String(file.path ?? '')),
      size: listedSize(file.size),
    }));
    const byKey = new Map(files.map((file) => [gamePathKey(file.path), file.path]));
    return servedModSource(
      this.win,
      kind,
      result?.sourceName,
      files,
      byKey,
      (stored) => this.modImportFileUrl(token, stored),
      'Desktop',
      disposeOnce(async () => {
        try {
          await host.invoke('delete_mod_import', { token });
        } catch (error) {
          log.warn(`${TAG} Could not clean up desktop mod import`, error);
        }
      }),
    );
  }

  private async pickModSourceOnAndroid(
    kind: ModSourceKind,
    onProgress?: (text: string) => void,
  ): Promise<ContentSource | undefined> {
    const android = this.android();
    if (!android) return undefined;
    const win = this.win;
    const answer = await new Promise<NativeAnswer>((resolve) => {
      win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__ = (event: Record<string, unknown> | undefined) => {
        if (event?.event === 'progress') {
          onProgress?.(modCopyProgressText(event));
          return;
        }
        delete win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__;
        resolve((event ?? {}) as NativeAnswer);
      };
      try {
        const started =
          kind === 'archives' && typeof android.pickModArchives === 'function'
            ? android.pickModArchives()
            : typeof android.pickModDirectory === 'function'
              ? android.pickModDirectory()
              : android.pickModArchives?.();
        if (started === false) {
          delete win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__;
          resolve({});
        }
      } catch (error) {
        delete win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__;
        resolve({ success: false, error: errorText(error) });
      }
    });
    if (!answer.success || !answer.token) {
      if (answer.error) throw new Error(answer.error);
      return undefined;
    }
    const token = answer.token;
    const release = () => {
      try {
        android.deleteNativeModImport?.(token);
      } catch (error) {
        log.warn(`${TAG} Could not delete native mod import`, error);
      }
    };
    try {
      const base = `/native-mod-imports/${encodeURIComponent(token)}`;
      const response = await win.fetch(`${base}/manifest.json`, { cache: 'no-store' });
      if (!response.ok) throw new Error(`Native mod manifest could not be read (${response.status})`);
      const manifest = (await response.json()) as { name?: unknown; files?: Array<{ path?: unknown; size?: unknown }> };
      const listed = Array.isArray(manifest?.files) ? manifest.files : [];
      if (listed.length === 0) throw new Error('The selected mod content contains no readable files');
      const byKey = new Map<string, string>();
      const files: ContentSourceFile[] = [];
      for (const entry of listed) {
        const path = normalizeGamePath(String(entry.path ?? ''));
        const key = gamePathKey(path);
        if (byKey.has(key)) throw new Error(`Native mod manifest contains duplicate path: ${path}`);
        byKey.set(key, path);
        files.push({ path, size: listedSize(entry.size) });
      }
      return servedModSource(
        win,
        kind,
        manifest.name,
        files,
        byKey,
        (stored) => `${base}/${encodePath(stored)}`,
        'Native',
        disposeOnce(release),
      );
    } catch (error) {
      release();
      this.finishAndroidModImport();
      throw error;
    }
  }

  // --- Android extras ----------------------------------------------------------

  notifyPlatformReady(): void {
    try {
      this.android()?.platformReady?.();
    } catch (error) {
      log.warn(`${TAG} platformReady failed`, error);
    }
  }

  hasNativeModDownload(): boolean {
    return typeof this.android()?.startModDownload === 'function';
  }

  // Downloads a catalogue mod archive natively. Resolves with where the
  // archive can be read from; `onProgress` gets a percentage when the size is
  // known. The request id lets the caller cancel.
  startModDownload(
    url: string,
    options: { onProgress?: (percent: number | undefined) => void; onRequestId?: (id: string) => void } = {},
  ): Promise<{ token: string; url: string; size: number }> {
    const android = this.android();
    if (!android?.startModDownload) return Promise.reject(new Error('Native mod download is not available'));
    const requestId = `mod-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;
    this.installDownloadCallback();
    options.onRequestId?.(requestId);
    return new Promise((resolve, reject) => {
      this.downloads.set(requestId, (event) => {
        if (event.event === 'progress') {
          const total = Number(event.total);
          options.onProgress?.(total > 0 ? Math.round((Number(event.progress) / total) * 100) : undefined);
          return;
        }
        this.downloads.delete(requestId);
        if (event.success && typeof event.token === 'string') {
          resolve({ token: event.token, url: String(event.url ?? ''), size: Number(event.size) || 0 });
        } else {
          reject(new Error(event.cancelled ? 'Mod download cancelled' : String(event.error ?? 'Mod download failed')));
        }
      });
      try {
        if (android.startModDownload?.(url, requestId) === false) {
          this.downloads.delete(requestId);
          reject(new Error('Native mod download could not be started'));
        }
      } catch (error) {
        this.downloads.delete(requestId);
        reject(new Error(errorText(error)));
      }
    });
  }

  cancelModDownload(requestId: string): void {
    this.android()?.cancelModDownload?.(requestId);
  }

  deleteModDownload(token: string): void {
    this.android()?.deleteModDownload?.(token);
  }

  private installDownloadCallback(): void {
    this.win.__RA2_NATIVE_MOD_DOWNLOAD_CALLBACK__ = (requestId: string, event: Record<string, unknown>) => {
      this.downloads.get(requestId)?.(event ?? {});
    };
  }

  // --- menu video ----------------------------------------------------------------

  menuVideoUrl(name: string): string | undefined {
    const root = this.isNativeShell() ? this.shellRecord()?.menuVideoRoot : undefined;
    if (!root || !/^[A-Za-z0-9._-]+\.bik$/i.test(name)) return undefined;
    return `${root}/${encodeURIComponent(name)}`;
  }

  // The first candidate the shell can serve, probed in order.
  async findMenuVideo(names: string[]): Promise<string | undefined> {
    for (const name of names) {
      const url = this.menuVideoUrl(name);
      if (!url) continue;
      try {
        const response = await this.win.fetch(`${url}?probe=1`, { cache: 'no-store' });
        if (response.ok) return url;
        log.debug(`${TAG} Menu video probe failed (${response.status}): ${url}`);
      } catch (error) {
        log.debug(`${TAG} Menu video probe failed: ${url}`, error);
      }
    }
    return undefined;
  }

  // --- power hints ---------------------------------------------------------------

  installPowerHints(): void {
    this.thermal = this.shellRecord()?.thermalState ?? this.thermal;
    this.win.__RA2_POWER__ = (hints: PowerHints | undefined) => {
      if (typeof hints?.thermal === 'string') this.thermal = hints.thermal;
      if (typeof hints?.lowPower === 'boolean') this.lowPower = hints.lowPower;
    };
  }

  // The frame-rate limit the in-game loop should keep to, if any.
  frameRateLimitOverride(): number | undefined {
    if (this.thermal === 'critical') return 15;
    if (this.thermal === 'serious' || this.lowPower) return 20;
    return undefined;
  }

  hostBridge(): HostBridge | undefined {
    return this.win.__KESTRUM_HOST__;
  }
}

let pageShell: NativeShell | undefined;

// The page's own instance, over the real window.
export function nativeShell(): NativeShell {
  if (!pageShell) pageShell = new NativeShell(globalThis as unknown as ShellWindow);
  return pageShell;
}
