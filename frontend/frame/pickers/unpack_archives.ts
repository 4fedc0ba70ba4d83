// Unpacking archives in the page: ZIP, 7z and RAR through the 7-Zip reader,
// into one content source held in memory.
//
// Each archive is copied into the reader's in-memory file system, listed,
// extracted, walked and compared with its listing: a file the listing did
// not announce, a symbolic link, or a path that is not a safe game path is
// refused before anything is read from it. Every unpacked file is read out
// and deleted from the reader at once, and each archive's temporary folder
// is removed before the next starts. Paths from different archives must not
// collide (by lookup key, as files or as folders).
//
// What the reader may write is bounded before extraction: an archive whose
// listing declares more bytes than `maxUnpackedBytes` (with the archive
// itself) is refused, so a small archive that inflates to gigabytes ends in
// an ArchiveExtractionError instead of exhausting the page's memory.
import type { ContentSource, ContentSourceFile } from '../content_source';
import { disposeOnce } from '../content_source';
import { gamePathKey, lookupKey, normalizeGamePath } from '../game_path';
import { commonTopFolder, parseArchiveListing, stripTopFolder, type ArchiveListing } from './archive_listing';
import { ArchiveExtractionError, InvalidArchiveError, isUnpackError } from './errors';
import { bytesStream } from './picked_source';
import { SevenZipReader, type SevenZipOptions, type SevenZipRun } from './seven_zip';

export const ARCHIVE_EXTENSIONS = ['.zip', '.7z', '.rar'] as const;

// The reader's heap holds at most 2 GiB; the archive and everything it
// unpacks sit in its file system at once. 1.5 GiB leaves room for the
// reader's own buffers.
export const DEFAULT_MAX_UNPACKED_BYTES = 1.5 * 1024 * 1024 * 1024;

export interface UnpackOptions extends SevenZipOptions {
  maxUnpackedBytes?: number;
}

interface PlannedArchive {
  path: string; // as the source lists it
  normalized: string;
  key: string;
  size: number;
  extension: string;
}

interface UnpackedFile {
  path: string;
  bytes: Uint8Array;
  archive: string;
}

interface CollisionState {
  files: Map<string, { path: string; archive: string }>;
  folders: Map<string, string>;
}

type Progress = ((text: string) => void) | undefined;

const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function extensionOf(path: string): string {
  const last = path.slice(path.lastIndexOf('/') + 1);
  const dot = last.lastIndexOf('.');
  return dot < 0 ? '' : lookupKey(last.slice(dot));
}

function planArchives(source: ContentSource): PlannedArchive[] {
  if (source.kind !== 'archives') throw new InvalidArchiveError('The selected content is not an archive source');
  if (source.files.length === 0) throw new InvalidArchiveError('The selected archive source contains no files');
  const sorted = [...source.files].sort(
    (a, b) => compareText(lookupKey(a.path), lookupKey(b.path)) || compareText(a.path, b.path),
  );
  const byKey = new Map<string, string>();
  const planned: PlannedArchive[] = [];
  for (const file of sorted) {
    let normalized: string;
    try {
      normalized = normalizeGamePath(file.path);
    } catch (cause) {
      throw new InvalidArchiveError(`Unsafe archive path "${file.path}"`, { cause });
    }
    const key = lookupKey(normalized);
    const other = byKey.get(key);
    if (other !== undefined) throw new InvalidArchiveError(`Duplicate archive path "${file.path}" and "${other}"`);
    byKey.set(key, file.path);
    if (!Number.isInteger(file.size) || file.size < 0)
      throw new InvalidArchiveError(`Archive has an invalid size: "${file.path}"`);
    const extension = extensionOf(normalized);
    if (!(ARCHIVE_EXTENSIONS as readonly string[]).includes(extension)) {
      throw new InvalidArchiveError(`Unsupported archive format: "${file.path}"`);
    }
    planned.push({ path: file.path, normalized, key, size: file.size, extension });
  }
  return planned.sort((a, b) => compareText(a.key, b.key) || compareText(a.normalized, b.normalized));
}

// The reader's failure as one error: its status lines, its error output,
// the exception's text and the exit code.
function sevenZipError(run: SevenZipRun): Error {
  const status = run.stdout.filter((line) => /error|warning|can ?not|can't/i.test(line));
  const parts = [...status, ...run.stderr].map((l) => l.trim()).filter((l) => l.length > 0);
  if (run.exception !== undefined) parts.push(messageOf(run.exception));
  if (run.code !== 0) parts.push(`7-Zip exited with code ${run.code}`);
  const error = new Error(parts.length > 0 ? parts.join('\n') : '7-Zip command failed');
  error.name = 'SevenZipError';
  return error;
}

function isOutOfMemory(error: Error, run: SevenZipRun): boolean {
  if (run.exception instanceof RangeError) return true;
  return /out of memory|allocation|allocate|enlarge memory/i.test(error.message);
}

class ArchiveUnpacker {
  private readonly state: CollisionState = { files: new Map(), folders: new Map() };
  readonly unpacked: UnpackedFile[] = [];

  constructor(
    private readonly reader: SevenZipReader,
    private readonly source: ContentSource,
    private readonly onProgress: Progress,
    private readonly maxUnpackedBytes: number,
  ) {}

  private uniqueFolder(index: number): string {
    const fs = this.reader.fs;
    for (let attempt = 0; ; attempt++) {
      const folder = `/tmp/ra2-browser-archive-${index}-${Date.now().toString(36)}${attempt.toString(36)}`;
      try {
        fs.stat(folder);
      } catch {
        return folder;
      }
    }
  }

  async unpack(archive: PlannedArchive, index: number, count: number): Promise<void> {
    const fs = this.reader.fs;
    const p = archive.path;
    const folder = this.uniqueFolder(index);
    try {
      fs.mkdir(folder);
      fs.mkdir(`${folder}/output`);
      const input = `${folder}/input${archive.extension}`;
      this.onProgress?.(`Preparing archive ${index + 1}/${count}: ${p}`);
      const loaded = await this.copyIn(archive, input);
      this.onProgress?.(`Loaded ${loaded} bytes from ${p}`);
      await yieldToPage();

      const listing = this.list(input, p);
      if (listing.declaredBytes + loaded > this.maxUnpackedBytes) {
        throw new ArchiveExtractionError(
          `Archive "${p}" would unpack to ${listing.declaredBytes} bytes, more than the ${this.maxUnpackedBytes} bytes that can be unpacked in the page`,
        );
      }

      this.onProgress?.(`Extracting archive ${index + 1}/${count}: ${p}`);
      await yieldToPage();
      const declared = new Map(listing.files.map((f) => [f.key, f.size]));
      this.reader.reserveSizes(`${folder}/output`, (relative) => {
        try {
          return declared.get(gamePathKey(relative));
        } catch {
          return undefined;
        }
      });
      try {
        this.extract(input, `${folder}/output`, p);
      } finally {
        this.reader.clearReservations();
      }
      // The archive's copy is not needed once it is extracted: dropping it
      // here keeps it from sitting beside every unpacked file.
      fs.unlink(input);
      const files = this.readExtracted(`${folder}/output`, listing, p);
      this.checkCollisions(files, p);
      this.onProgress?.(`Extracted ${files.length} files from ${p}`);
    } catch (error) {
      if (isUnpackError(error)) throw error;
      throw new ArchiveExtractionError(`Could not extract archive "${p}": ${messageOf(error)}`, { cause: error });
    } finally {
      this.removeTree(folder);
    }
  }

  // The input file is sized to the archive first: grown chunk by chunk, the
  // in-memory file would be reallocated and copied dozens of times.
  private async copyIn(archive: PlannedArchive, input: string): Promise<number> {
    const fs = this.reader.fs;
    const stream = fs.open(input, 'w+');
    let offset = 0;
    try {
      if (archive.size > 0) fs.ftruncate((stream as unknown as { fd: number }).fd, archive.size);
      const reader = (await this.source.readFile(archive.path)).getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (!value || value.byteLength === 0) continue;
        const written = fs.write(stream, value, 0, value.byteLength, offset);
        if (written < value.byteLength) throw new Error(`Could not write archive data at byte ${offset}`);
        offset += value.byteLength;
      }
      // A source that gave fewer bytes than it listed leaves no zeros behind.
      if (offset !== archive.size) fs.ftruncate((stream as unknown as { fd: number }).fd, offset);
    } finally {
      fs.close(stream);
    }
    return offset;
  }

  private list(input: string, p: string): ArchiveListing {
    const run = this.reader.run(['l', '-slt', input], '/');
    if (run.code !== 0 || run.exception !== undefined) {
      throw new InvalidArchiveError(`Archive "${p}" is invalid or unreadable`, { cause: sevenZipError(run) });
    }
    return parseArchiveListing(run.stdout, p);
  }

  private extract(input: string, output: string, p: string): void {
    const run = this.reader.run(['x', '-ssc-', '-aos', input], output);
    if (run.code === 0 && run.exception === undefined) return;
    const error = sevenZipError(run);
    if (isOutOfMemory(error, run))
      throw new RangeError(`Archive extraction ran out of memory for "${p}"`, { cause: error });
    throw new ArchiveExtractionError(`Archive extraction failed for "${p}"`, { cause: error });
  }

  // Every extracted file, by its path under the output folder. A link or an
  // odd node is refused before anything is read.
  private walk(root: string): string[] {
    const fs = this.reader.fs;
    const found: string[] = [];
    const visit = (dir: string, prefix: string) => {
      const names = fs
        .readdir(dir)
        .filter((n) => n !== '.' && n !== '..')
        .sort(compareText);
      for (const name of names) {
        const relative = prefix ? `${prefix}/${name}` : name;
        const full = `${dir}/${name}`;
        const mode = fs.lstat(full).mode;
        if (fs.isLink(mode)) throw new Error(`Archive contains a symbolic link: "${relative}"`);
        try {
          normalizeGamePath(relative);
        } catch {
          throw new Error(`Archive produced an unsafe path: "${relative}"`);
        }
        if (fs.isDir(mode)) visit(full, relative);
        else if (fs.isFile(mode)) found.push(relative);
        else throw new Error(`Archive produced an unsupported entry: "${relative}"`);
      }
    };
    visit(root, '');
    return found;
  }

  private readExtracted(output: string, listing: ArchiveListing, p: string): UnpackedFile[] {
    const fs = this.reader.fs;
    const extracted = this.walk(output);
    if (extracted.length === 0)
      throw new ArchiveExtractionError(`Archive extraction produced no readable files for "${p}"`);
    const top = commonTopFolder(listing);
    const listed = new Map(listing.files.map((f) => [f.key, f]));
    const produced = new Set<string>();
    const ordered = extracted
      .map((path) => ({ path: normalizeGamePath(path), full: `${output}/${path}` }))
      .map((e) => ({ ...e, key: lookupKey(e.path) }))
      .sort((a, b) => compareText(a.key, b.key) || compareText(a.path, b.path));
    const files: UnpackedFile[] = [];
    for (const entry of ordered) {
      if (!listed.has(entry.key))
        throw new Error(`Archive extraction produced an unexpected file "${entry.path}" in "${p}"`);
      if (produced.has(entry.key))
        throw new Error(`Archive extraction produced a duplicate path "${entry.path}" in "${p}"`);
      produced.add(entry.key);
      const size = fs.stat(entry.full).size;
      if (!Number.isInteger(size) || size < 0) throw new Error(`Extracted file has an invalid size: "${entry.path}"`);
      const bytes = this.reader.takeFile(entry.full);
      if (bytes.byteLength !== size) throw new Error(`Could not read extracted file "${entry.path}"`);
      files.push({ path: stripTopFolder(entry.path, top), bytes, archive: p });
      this.onProgress?.(`Read ${files.length}/${ordered.length} files from ${p}`);
    }
    for (const file of listing.files) {
      if (!produced.has(file.key)) throw new Error(`Archive extraction did not produce "${file.key}" from "${p}"`);
    }
    return files;
  }

  private checkCollisions(files: UnpackedFile[], p: string): void {
    const { files: earlierFiles, folders: earlierFolders } = this.state;
    const keyed = files.map((f) => ({ file: f, key: lookupKey(f.path) })).sort((a, b) => compareText(a.key, b.key));
    const folders = new Map<string, string>();
    for (const { key, file } of keyed) {
      const segments = key.split('/');
      const spelled = file.path.split('/');
      for (let n = 1; n < segments.length; n++) {
        const folderKey = segments.slice(0, n).join('/');
        if (!folders.has(folderKey)) folders.set(folderKey, spelled.slice(0, n).join('/'));
      }
    }
    const ancestors = (key: string, inclusive: boolean) => {
      const segments = key.split('/');
      const out: string[] = [];
      for (let n = 1; n < segments.length + (inclusive ? 1 : 0); n++) out.push(segments.slice(0, n).join('/'));
      return out;
    };
    for (const folderKey of [...folders.keys()].sort(compareText)) {
      for (const at of ancestors(folderKey, true)) {
        const earlier = earlierFiles.get(at);
        if (earlier) {
          throw new ArchiveExtractionError(
            `Archive path collision "${earlier.path}" from "${earlier.archive}" conflicts with directory "${folders.get(folderKey)}" from "${p}"`,
          );
        }
      }
    }
    for (const { key, file } of keyed) {
      const same = earlierFiles.get(key);
      if (same)
        throw new ArchiveExtractionError(
          `Archive path collision "${file.path}" appears in "${same.archive}" and "${p}"`,
        );
      const folder = earlierFolders.get(key);
      if (folder !== undefined) {
        throw new ArchiveExtractionError(
          `Archive path collision "${file.path}" from "${p}" conflicts with directory from "${folder}"`,
        );
      }
      for (const at of ancestors(key, false)) {
        const above = earlierFiles.get(at);
        if (above) {
          throw new ArchiveExtractionError(
            `Archive path collision "${file.path}" from "${p}" is under file "${above.path}" from "${above.archive}"`,
          );
        }
      }
    }
    for (const folderKey of folders.keys()) if (!earlierFolders.has(folderKey)) earlierFolders.set(folderKey, p);
    for (const { key, file } of keyed) {
      earlierFiles.set(key, { path: file.path, archive: p });
      this.unpacked.push(file);
    }
  }

  private removeTree(path: string): void {
    let fs: SevenZipReader['fs'];
    try {
      fs = this.reader.fs;
      fs.chdir('/');
    } catch {
      return;
    }
    const remove = (p: string) => {
      let mode: number;
      try {
        mode = fs.lstat(p).mode;
      } catch {
        return;
      }
      if (fs.isDir(mode)) {
        for (const name of fs.readdir(p)) if (name !== '.' && name !== '..') remove(`${p}/${name}`);
        fs.rmdir(p);
      } else {
        fs.unlink(p);
      }
    };
    try {
      remove(path);
    } catch {
      // a reader that aborted is released as a whole
    }
  }
}

function unpackedSource(name: string, files: UnpackedFile[]): ContentSource {
  const sorted = [...files].sort(
    (a, b) => compareText(lookupKey(a.path), lookupKey(b.path)) || compareText(a.path, b.path),
  );
  let byKey: Map<string, UnpackedFile> | undefined = new Map(sorted.map((f) => [lookupKey(f.path), f]));
  const listed: ContentSourceFile[] = sorted.map((f) => ({ path: f.path, size: f.bytes.byteLength }));
  return {
    kind: 'archives',
    name,
    files: listed,
    readFile: async (path: string) => {
      if (!byKey) throw new Error('The extracted archive source has been disposed');
      let key: string;
      try {
        key = gamePathKey(path);
      } catch {
        key = '';
      }
      const file = byKey.get(key);
      if (!file) throw new Error(`Extracted archive file is missing: "${path}"`);
      return bytesStream(file.bytes);
    },
    dispose: disposeOnce(() => {
      byKey = undefined;
    }),
  };
}

// Unpacks every archive of `source` (kind "archives") into a new source of
// kind "archives" held in memory. `source` is disposed in every case; the
// first failure among unpacking, shutting the reader down and disposing is
// raised.
export async function unpackArchives(
  source: ContentSource,
  onProgress?: (text: string) => void,
  options: UnpackOptions = {},
): Promise<ContentSource> {
  let result: ContentSource | undefined;
  let failure: { error: unknown } | undefined;
  let reader: SevenZipReader | undefined;
  try {
    const archives = planArchives(source);
    onProgress?.(`Preparing ${archives.length} archive${archives.length === 1 ? '' : 's'} for import...`);
    onProgress?.('Loading archive extractor...');
    try {
      reader = await SevenZipReader.start(options);
    } catch (cause) {
      throw new ArchiveExtractionError('Could not initialize the archive extractor', { cause });
    }
    const unpacker = new ArchiveUnpacker(
      reader,
      source,
      onProgress,
      options.maxUnpackedBytes ?? DEFAULT_MAX_UNPACKED_BYTES,
    );
    for (let i = 0; i < archives.length; i++) await unpacker.unpack(archives[i]!, i, archives.length);
    if (unpacker.unpacked.length === 0)
      throw new InvalidArchiveError('The selected archives contain no readable files');
    onProgress?.(`Prepared ${unpacker.unpacked.length} extracted files for import...`);
    const name = source.name || (archives.length === 1 ? archives[0]!.normalized : 'imported-content');
    result = unpackedSource(name, unpacker.unpacked);
  } catch (error) {
    failure = { error };
  }
  try {
    reader?.shutdown();
  } catch (error) {
    failure ??= { error };
  }
  try {
    await source.dispose();
  } catch (error) {
    failure ??= { error };
  }
  if (failure) {
    await result?.dispose().catch(() => {});
    throw failure.error;
  }
  return result!;
}
