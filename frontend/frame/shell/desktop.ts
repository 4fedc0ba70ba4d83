// The desktop host's side of nativeShell: the native folder and file
// pickers, and the host commands that import the game folder and hand a mod
// source over (served back through modres). The host reports no progress.
import { disposeOnce, type ContentSource, type ContentSourceFile } from '../content_source';
import { gamePathKey, normalizeGamePath } from '../game_path';
import { log } from '../log';
import { listedSize, servedModSource } from './served_mod_source';
import { TAG, type HostBridge, type ImportResult, type ModSourceKind, type ShellWindow } from './types';

export async function importGameDirectoryOnDesktop(host: HostBridge): Promise<boolean> {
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

export async function pickModSourceOnDesktop(
  win: ShellWindow,
  host: HostBridge,
  kind: ModSourceKind,
  multiple: boolean,
  fileUrl: (token: string, path: string) => string,
  onProgress?: (text: string) => void,
): Promise<ContentSource | undefined> {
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
    win,
    kind,
    result?.sourceName,
    files,
    byKey,
    (stored) => fileUrl(token, stored),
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
