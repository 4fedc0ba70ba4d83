// The full-screen state the menus and the viewport follow. On the desktop
// host it is the host window's state, not the document's full-screen mode; if
// the host cannot tell, the page compares its own size with the screen. In a
// native shell the page always counts as full-screen and offers no toggle;
// a page that is both in a shell and in the desktop host follows the host
// window.
// Keys: Alt+F toggles everywhere it can; F11 toggles the host window, and in a
// browser releasing F11 asks the document to go full-screen.
import { log } from './log';
import type { NativeShell } from './native_shell';

// The window's full-screen state is one of the host bridge's operations, so
// its records carry the bridge's tag.
const TAG = '[nativeShell]';

export interface FullScreenWindow {
  innerWidth: number;
  innerHeight: number;
  screen?: { width: number; height: number };
  addEventListener(type: string, listener: (event: any) => void): void;
  removeEventListener(type: string, listener: (event: any) => void): void;
}

export interface FullScreenDocument {
  fullscreenElement?: unknown;
  documentElement?: { requestFullscreen?(): Promise<void> };
  exitFullscreen?(): Promise<void>;
  addEventListener(type: string, listener: (event: any) => void): void;
  removeEventListener(type: string, listener: (event: any) => void): void;
}

interface KeyEventLike {
  key: string;
  code?: string;
  altKey?: boolean;
  type: string;
  preventDefault?(): void;
}

export class FullScreen {
  private hostState: boolean | undefined;
  private hostFailed = false;
  private readonly listeners = new Set<(fullScreen: boolean) => void>();
  private readonly cleanups: Array<() => void> = [];

  constructor(
    private readonly shell: NativeShell,
    private readonly win: FullScreenWindow,
    private readonly doc: FullScreenDocument | undefined,
  ) {}

  isTogglable(): boolean {
    return !this.inShellOnly();
  }

  isFullScreen(): boolean {
    if (this.inShellOnly()) return true;
    if (this.usesHostWindow() && this.hostState !== undefined) return this.hostState;
    if (this.doc?.fullscreenElement) return true;
    return this.pageFillsScreen();
  }

  onChange(listener: (fullScreen: boolean) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  async init(): Promise<void> {
    const onKey = (event: KeyEventLike) => this.handleKey(event);
    this.listen(this.win, 'keydown', onKey);
    this.listen(this.win, 'keyup', onKey);
    if (this.doc) this.listen(this.doc, 'fullscreenchange', () => this.notify());
    const hostWindow = this.usesHostWindow() ? this.shell.hostBridge()?.window : undefined;
    if (hostWindow) {
      try {
        const unsubscribe = hostWindow.onResized(() => void this.refresh());
        this.cleanups.push(unsubscribe);
      } catch (error) {
        this.fallBack(error);
      }
      await this.refresh();
    }
  }

  async toggle(): Promise<void> {
    await this.set(!this.isFullScreen());
  }

  async set(fullScreen: boolean): Promise<void> {
    if (!this.isTogglable()) return;
    const hostWindow = this.usesHostWindow() ? this.shell.hostBridge()?.window : undefined;
    if (hostWindow) {
      try {
        await hostWindow.setFullscreen(fullScreen);
        await this.refresh();
        return;
      } catch (error) {
        this.fallBack(error);
      }
    }
    try {
      if (fullScreen) await this.doc?.documentElement?.requestFullscreen?.();
      else if (this.doc?.fullscreenElement) await this.doc.exitFullscreen?.();
    } catch (error) {
      log.warn(`${TAG} The document refused full-screen mode`, error);
    }
  }

  dispose(): void {
    for (const cleanup of this.cleanups.splice(0)) {
      try {
        cleanup();
      } catch {
        // a listener that is already gone needs no removing
      }
    }
    this.listeners.clear();
  }

  // The desktop host's window comes before a shell's fixed full screen.
  private inShellOnly(): boolean {
    return this.shell.isNativeShell() && !this.shell.isDesktopHost();
  }

  private usesHostWindow(): boolean {
    return this.shell.isDesktopHost() && !this.hostFailed && this.shell.hostBridge()?.window !== undefined;
  }

  private async refresh(): Promise<void> {
    const hostWindow = this.usesHostWindow() ? this.shell.hostBridge()?.window : undefined;
    if (!hostWindow) return;
    try {
      const state = Boolean(await hostWindow.isFullscreen());
      const changed = state !== this.hostState;
      this.hostState = state;
      if (changed) this.notify();
    } catch (error) {
      this.fallBack(error);
    }
  }

  private fallBack(error: unknown): void {
    log.warn(`${TAG} The host window's full-screen state is not available; comparing the page with the screen`, error);
    this.hostFailed = true;
    this.hostState = undefined;
    this.notify();
  }

  private pageFillsScreen(): boolean {
    const screen = this.win.screen;
    if (!screen) return false;
    return this.win.innerWidth >= screen.width && this.win.innerHeight >= screen.height;
  }

  private notify(): void {
    const state = this.isFullScreen();
    for (const listener of this.listeners) listener(state);
  }

  private handleKey(event: KeyEventLike): void {
    if (!this.isTogglable()) return;
    const isF = event.key === 'f' || event.key === 'F' || event.code === 'KeyF';
    if (event.altKey && isF) {
      if (event.type === 'keydown') {
        event.preventDefault?.();
        void this.toggle();
      }
      return;
    }
    if (event.key !== 'F11') return;
    if (this.shell.isDesktopHost()) {
      event.preventDefault?.();
      if (event.type === 'keydown') void this.toggle();
    } else if (event.type === 'keyup' && !this.doc?.fullscreenElement) {
      void this.set(true);
    }
  }

  private listen(target: FullScreenWindow | FullScreenDocument, type: string, listener: (event: any) => void): void {
    target.addEventListener(type, listener);
    this.cleanups.push(() => target.removeEventListener(type, listener));
  }
}
