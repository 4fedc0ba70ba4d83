// The Android shell's side of nativeShell: its bridge object `Ra2Android`.
// The shell copies a picked mod into a hand-over folder that the page reads
// from its own origin under "/native-mod-imports/<token>/", reporting the
// copy's progress through the mod import callback.
import { disposeOnce, type ContentSource, type ContentSourceFile } from '../content_source';
import { gamePathKey, normalizeGamePath } from '../game_path';
import { log } from '../log';
import { importGameDirectoryInShell } from './mobile';
import { listedSize, servedModSource } from './served_mod_source';
import {
  TAG,
  encodePath,
  errorText,
  type AndroidBridge,
  type ModSourceKind,
  type NativeAnswer,
  type ShellWindow,
} from './types';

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

export function hasAndroidModPicker(android: AndroidBridge | undefined): boolean {
  return typeof android?.pickModDirectory === 'function' || typeof android?.pickModArchives === 'function';
}

export function importGameDirectoryOnAndroid(
  win: ShellWindow,
  android: AndroidBridge,
  onProgress?: (progress: unknown) => void,
): Promise<boolean> {
  return importGameDirectoryInShell(win, () => android.pickGameDirectory?.(), onProgress);
}

export function finishAndroidModImport(android: AndroidBridge | undefined): void {
  try {
    android?.finishModImport?.();
  } catch (error) {
    log.warn(`${TAG} finishModImport failed`, error);
  }
}

export function notifyAndroidPlatformReady(android: AndroidBridge | undefined): void {
  try {
    android?.platformReady?.();
  } catch (error) {
    log.warn(`${TAG} platformReady failed`, error);
  }
}

// The pick itself: the archive picker when archives were asked for and the
// shell has one, else its folder picker, else its archive picker.
function startModPick(android: AndroidBridge, kind: ModSourceKind): boolean | void {
  if (kind === 'archives' && typeof android.pickModArchives === 'function') return android.pickModArchives();
  if (typeof android.pickModDirectory === 'function') return android.pickModDirectory();
  return android.pickModArchives?.();
}

function awaitModPick(
  win: ShellWindow,
  android: AndroidBridge,
  kind: ModSourceKind,
  onProgress?: (text: string) => void,
): Promise<NativeAnswer> {
  return new Promise<NativeAnswer>((resolve) => {
    win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__ = (event: Record<string, unknown> | undefined) => {
      if (event?.event === 'progress') {
        onProgress?.(modCopyProgressText(event));
        return;
      }
      delete win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__;
      resolve((event ?? {}) as NativeAnswer);
    };
    try {
      if (startModPick(android, kind) === false) {
        delete win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__;
        resolve({});
      }
    } catch (error) {
      delete win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__;
      resolve({ success: false, error: errorText(error) });
    }
  });
}

export async function pickModSourceOnAndroid(
  win: ShellWindow,
  android: AndroidBridge,
  kind: ModSourceKind,
  onProgress?: (text: string) => void,
): Promise<ContentSource | undefined> {
  const answer = await awaitModPick(win, android, kind, onProgress);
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
    finishAndroidModImport(android);
    throw error;
  }
}
