// The record every picker returns and every importer consumes: a set of
// files (a folder, one or more archives, or one archive handle) that can be
// listed and read, and released exactly once when the consumer is done.

export type ContentSourceKind = 'directory' | 'archives' | 'file';

export interface ContentSourceFile {
  // Relative, "/"-separated and normalised (see game_path.ts).
  path: string;
  size: number;
}

export interface ContentSource {
  kind: ContentSourceKind;
  name?: string;
  files: ContentSourceFile[];
  // The named file's bytes; the name is normalised and matched without regard
  // to letter case.
  readFile(path: string): Promise<ReadableStream<Uint8Array>>;
  // Releases the source. Consumers call it once when done, also after a
  // failure; further calls do nothing.
  dispose(): Promise<void>;
}

// Wraps a release action so that it runs at most once however often
// `dispose` is called.
export function disposeOnce(release: () => Promise<void> | void): () => Promise<void> {
  let done: Promise<void> | undefined;
  return () => {
    if (!done) done = Promise.resolve().then(release);
    return done;
  };
}
