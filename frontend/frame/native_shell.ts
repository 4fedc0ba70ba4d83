// nativeShell: the one place that knows which setting the page runs in (the
// desktop host, a native mobile shell, or a plain browser) and gives the rest
// of the page the same operations in all three: pick and import the game
// folder, pick a mod source and read its files, build URLs of the host's file
// schemes, and use the host window's full-screen state. This module works out
// the setting and picks the provider; the providers live in shell/ (desktop,
// android, ios, downloads).
//
// Settings are worked out on every query from the page URL and the globals
// that the host or a shell installs; nothing is cached across queries except
// the shell record, which is created once from the URL when asked for.
//
// Host commands go through the host bridge; a rejected command rejects here
// with an Error whose message is the host's text, unchanged.
import type { ContentSource } from './content_source';
import { log } from './log';
import { browserModPicker } from './pickers';
import {
  finishAndroidModImport,
  hasAndroidModPicker,
  importGameDirectoryOnAndroid,
  notifyAndroidPlatformReady,
  pickModSourceOnAndroid,
} from './shell/android';
import { importGameDirectoryOnDesktop, pickModSourceOnDesktop } from './shell/desktop';
import { NativeModDownloads, type NativeModDownload, type NativeModDownloadOptions } from './shell/downloads';
import { importGameDirectoryOnIos } from './shell/ios';
import {
  TAG,
  encodePath,
  type AndroidBridge,
  type BrowserModPicker,
  type HostBridge,
  type IosMessageHandler,
  type ModSourceKind,
  type PowerHints,
  type ShellRecord,
  type ShellWindow,
} from './shell/types';

export { modCopyProgressText } from './shell/android';
export type {
  AndroidBridge,
  BrowserModPicker,
  HostBridge,
  HostDialogFilter,
  ImportResult,
  ModSourceKind,
  PowerHints,
  ShellRecord,
  ShellWindow,
} from './shell/types';

// The app scheme of the desktop host and the bridge object it injects.
export const APP_SCHEME = 'kestrum';

export const ANDROID_MENU_VIDEO_ROOT = '/native-media/android/menu-video';
export const IOS_MENU_VIDEO_ROOT = '/native-media/ios/menu-video';

export class NativeShell {
  private thermal: string | undefined;
  private lowPower = false;
  private readonly downloads: NativeModDownloads;

  constructor(
    private readonly win: ShellWindow,
    private readonly browserModPicker?: BrowserModPicker,
  ) {
    this.downloads = new NativeModDownloads(win);
  }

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

  private iosHandler(): IosMessageHandler | undefined {
    return this.isIosShell() ? this.win.webkit?.messageHandlers?.ra2Native : undefined;
  }

  private host(): HostBridge {
    const host = this.win.__KESTRUM_HOST__;
    if (!host) throw new Error('The desktop host bridge is not available');
    return host;
  }

  hasNativeGamePicker(): boolean {
    return (
      this.isDesktopHost() || typeof this.android()?.pickGameDirectory === 'function' || this.iosHandler() !== undefined
    );
  }

  hasAndroidModPicker(): boolean {
    return hasAndroidModPicker(this.android());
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
    if (this.isDesktopHost()) return importGameDirectoryOnDesktop(this.host());
    const android = this.android();
    if (android && typeof android.pickGameDirectory === 'function') {
      return importGameDirectoryOnAndroid(this.win, android, onProgress);
    }
    const ios = this.iosHandler();
    if (ios) return importGameDirectoryOnIos(this.win, ios, onProgress);
    return false;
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
    const android = this.android();
    if (android && hasAndroidModPicker(android))
      return pickModSourceOnAndroid(this.win, android, kind, options.onProgress);
    if (this.isDesktopHost()) {
      return pickModSourceOnDesktop(
        this.win,
        this.host(),
        kind,
        multiple,
        (token, path) => this.modImportFileUrl(token, path),
        options.onProgress,
      );
    }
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
    finishAndroidModImport(this.android());
  }

  // --- Android extras ----------------------------------------------------------

  notifyPlatformReady(): void {
    notifyAndroidPlatformReady(this.android());
  }

  hasNativeModDownload(): boolean {
    return typeof this.android()?.startModDownload === 'function';
  }

  // Downloads a catalogue mod archive natively (shell/downloads.ts).
  startModDownload(url: string, options: NativeModDownloadOptions = {}): Promise<NativeModDownload> {
    return this.downloads.start(this.android(), url, options);
  }

  cancelModDownload(requestId: string): void {
    this.android()?.cancelModDownload?.(requestId);
  }

  deleteModDownload(token: string): void {
    this.android()?.deleteModDownload?.(token);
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
  if (!pageShell) pageShell = new NativeShell(globalThis as unknown as ShellWindow, browserModPicker());
  return pageShell;
}
