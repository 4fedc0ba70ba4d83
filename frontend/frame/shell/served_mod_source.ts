// A mod source whose files a host or shell serves over HTTP after copying
// them into a hand-over folder (the desktop host's modres scheme, the
// Android shell's native-mod-imports path).
import type { ContentSource, ContentSourceFile } from '../content_source';
import { gamePathKey, normalizeGamePath } from '../game_path';
import type { ModSourceKind, ShellWindow } from './types';

// A size as a mod importer lists it; anything but a finite number reads as 0.
export function listedSize(size: unknown): number {
  return typeof size === 'number' && Number.isFinite(size) ? size : 0;
}

// Each read fetches fileUrl(the listed spelling) of the named file, matched
// without regard to letter case; `importer` names the importer in the read
// error.
export function servedModSource(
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
