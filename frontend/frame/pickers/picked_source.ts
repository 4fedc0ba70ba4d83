// Content sources over files the page holds itself: picked files (File
// objects) or unpacked bytes. Paths are normalised game paths; lookups
// ignore letter case.
import type { ContentSource, ContentSourceFile, ContentSourceKind } from '../content_source';
import { disposeOnce } from '../content_source';
import { gamePathKey, normalizeGamePath } from '../game_path';

export interface PickedFile {
  path: string;
  file: Blob;
}

export function pickedFilesSource(
  kind: ContentSourceKind,
  name: string | undefined,
  picked: readonly PickedFile[],
): ContentSource {
  const byKey = new Map<string, { path: string; file: Blob }>();
  const files: ContentSourceFile[] = [];
  for (const entry of picked) {
    const path = normalizeGamePath(entry.path);
    const key = gamePathKey(path);
    if (byKey.has(key)) throw new Error(`Selected content contains duplicate path: ${path}`);
    byKey.set(key, { path, file: entry.file });
    files.push({ path, size: entry.file.size });
  }
  return {
    kind,
    ...(name ? { name } : {}),
    files,
    readFile: async (path: string) => {
      const found = byKey.get(gamePathKey(path));
      if (!found) throw new Error(`Selected content file is missing: ${path}`);
      return found.file.stream() as ReadableStream<Uint8Array>;
    },
    dispose: disposeOnce(() => byKey.clear()),
  };
}

export function bytesStream(bytes: Uint8Array): ReadableStream<Uint8Array> {
  return new ReadableStream<Uint8Array>({
    start(controller) {
      if (bytes.byteLength > 0) controller.enqueue(bytes);
      controller.close();
    },
  });
}
