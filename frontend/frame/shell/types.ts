// The records the desktop host, the mobile shells and the page exchange, and
// the window that nativeShell and its providers work against (the real
// window in the page, a fake in tests).
import type { ContentSource } from '../content_source';

export const TAG = '[nativeShell]';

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

export interface IosMessageHandler {
  postMessage(message: unknown): unknown;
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

export interface ShellWindow {
  location: { href: string };
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  __KESTRUM_HOST__?: HostBridge;
  __RA2_SHELL__?: ShellRecord;
  Ra2Android?: AndroidBridge;
  webkit?: { messageHandlers?: Record<string, IosMessageHandler | undefined> };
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

// A shell's one answer to a pick.
export interface NativeAnswer {
  success?: boolean;
  error?: string;
  token?: string;
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function encodePath(path: string): string {
  return path.split('/').map(encodeURIComponent).join('/');
}
