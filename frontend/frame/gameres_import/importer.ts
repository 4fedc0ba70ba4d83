// `GameResImporter`: copies the user's game files into page storage, from a
// folder (a content source: a picked folder, or a staged hand-over) or from an
// archive (a picked file or a URL) unpacked in the page. Archives go through
// the MIX import (mix_import.ts); loose audio banks, taunts and the profile's
// loose files are copied under lower-case names.
//
// Only top-level files count: a game inside a sub-folder of the archive or
// the folder is not found. Every path that becomes a storage path is a
// normalised game path.
import type { ContentSource } from '../content_source';
import { gamePathKey, lookupKey, normalizeGamePath } from '../game_path';
import { log } from '../log';
import { SevenZipReader, type SevenZipOptions } from '../pickers/seven_zip';
import type { RealFileSystemDir } from '../storage/real_file_system_dir';
import { IOError } from '../storage/errors';
import { DownloadError } from '../resource_loading/download_error';
import { StorageFolder } from '../storage/storage_layout';
import { ArchiveDownloadError, ArchiveExtractionError, FileNotFoundError, NoWebAssemblyError } from './errors';
import { importMixFile, type MixImportContext } from './mix_import';
import {
  BASE_REQUIRED_FILES,
  detectContentProfile,
  PROFILE_LOOSE_FILES,
  PROFILE_MAP_FOLDERS,
  type ContentProfileId,
} from './profiles';

const TAG = '[GameResImporter]';
const MIB = 1024 * 1024;
const EXTRACT_PATTERNS = ['*.mix', 'audio*.bag', 'audio*.idx', 'ares*.bag', 'ares*.idx'] as const;
const LOOSE_AUDIO = /^((audio|ares)(\d\d)?\.(bag|idx)|.*\.wav)$/;
// The order in which a missing required archive is reported.
const ARCHIVE_REQUIRED_ORDER = ['ra2.mix', 'language.mix', 'multi.mix'];
const WORK_DIR = '/work';
const ARCHIVE_DIR = '/archive';

export type ImportSource =
  | { kind: 'folder'; source: ContentSource }
  | { kind: 'file'; file: Blob & { name?: string } }
  | { kind: 'url'; url: string };

export type ImportProgress = (text: string, splash?: Blob) => void;

export interface ImporterServices extends Omit<MixImportContext, 'target' | 'progress' | 'onSplash'> {
  texts: { get(key: string, ...args: Array<string | number>): string };
  profile: ContentProfileId;
  sevenZip?: SevenZipOptions;
  // Downloads the archive of a URL with progress (the URL already passed
  // through the CORS proxy rule).
  download?: (url: string, onProgress: (loaded: number, total: number | undefined) => void) => Promise<Uint8Array>;
  hasWebAssembly?: () => boolean;
  wait?: (ms: number) => Promise<void>;
}

export const GAME_ASSETS_IMPORTED = 'Game assets successfully imported.';

async function readAll(stream: ReadableStream<Uint8Array>): Promise<Uint8Array> {
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function globToRegExp(pattern: string): RegExp {
  return new RegExp(
    `^${pattern
      .replace(/[.+^${}()|[\]\\]/g, '\\$&')
      .replace(/\*/g, '.*')
      .replace(/\?/g, '.')}$`,
    'i',
  );
}

// The storage name of a file extracted at the top of the working folder: a
// single normalised segment in lower case, or nothing (7-Zip keeps a "\\" or
// ":" of the archive's names, which must not turn into folders or be refused
// later).
function topLevelName(entry: string): string | undefined {
  try {
    const path = normalizeGamePath(entry);
    return path.includes('/') ? undefined : lookupKey(path);
  } catch {
    return undefined;
  }
}

export function archiveNameOfUrl(url: string): string {
  try {
    const segment = new URL(url).pathname.split('/').filter(Boolean).pop();
    return segment ? decodeURIComponent(segment) : 'archive.7z';
  } catch {
    return 'archive.7z';
  }
}

export class GameResImporter {
  constructor(private readonly services: ImporterServices) {}

  async import(source: ImportSource, target: RealFileSystemDir, onProgress: ImportProgress): Promise<void> {
    let splashShown = false;
    const context: MixImportContext = {
      ...this.services,
      target,
      progress: (key, ...args) => onProgress(this.services.texts.get(key, ...args)),
      onSplash: (image) => {
        if (splashShown) return;
        splashShown = true;
        onProgress(this.services.texts.get('ts:import_importing'), image);
      },
    };
    if (source.kind === 'folder') await this.importFolder(source.source, target, context, onProgress);
    else await this.importArchive(source, target, context, onProgress);
  }

  // --- folder path ---

  private async importFolder(
    source: ContentSource,
    target: RealFileSystemDir,
    context: MixImportContext,
    onProgress: ImportProgress,
  ): Promise<void> {
    const top = new Map<string, string>();
    for (const file of source.files) {
      if (!file.path.includes('/') && !top.has(lookupKey(file.path))) top.set(lookupKey(file.path), file.path);
    }
    const mixNames = [
      ...new Set([...BASE_REQUIRED_FILES, ...[...top.keys()].filter((name) => name.endsWith('.mix'))]),
    ].sort();
    for (const name of mixNames) {
      const stored = top.get(name);
      if (!stored) {
        if (BASE_REQUIRED_FILES.includes(name))
          throw new FileNotFoundError(`File "${name}" not found`, { fileName: name });
        log.warn(`${TAG} "${name}" is not in the folder; skipped`);
        continue;
      }
      onProgress(this.services.texts.get('ts:import_importing', name));
      await importMixFile(context, name, await readAll(await source.readFile(stored)));
    }

    for (const [key, stored] of top) {
      if (!LOOSE_AUDIO.test(key)) continue;
      await target.writeFile(await source.readFile(stored), key);
    }

    const detected = detectContentProfile(source.files.map((file) => file.path));
    const profile = detected === 'mental-omega' ? detected : this.services.profile;
    const byKey = new Map(source.files.map((file) => [gamePathKey(file.path), file.path]));
    for (const loose of PROFILE_LOOSE_FILES[profile]) {
      const stored = byKey.get(gamePathKey(loose));
      if (!stored) {
        log.info(`${TAG} Loose file "${loose}" is not in the folder`);
        continue;
      }
      await target.writeFile(await source.readFile(stored), lookupKey(normalizeGamePath(loose)));
    }
    for (const folder of PROFILE_MAP_FOLDERS[profile]) {
      const prefix = `${lookupKey(folder)}/`;
      for (const file of source.files) {
        const key = gamePathKey(file.path);
        if (key.startsWith(prefix) && key.endsWith('.map'))
          await target.writeFile(await source.readFile(file.path), key);
      }
    }

    const taunts = source.files.filter((file) => gamePathKey(file.path).startsWith('taunts/'));
    for (const file of taunts) {
      try {
        await target.writeFile(
          await source.readFile(file.path),
          `${StorageFolder.taunts}/${lookupKey(file.path.slice(file.path.indexOf('/') + 1))}`,
        );
      } catch (error) {
        log.warn(`${TAG} Taunt "${file.path}" could not be copied`, error);
      }
    }
    await target.getOrCreateDirectory(StorageFolder.taunts);
    onProgress(GAME_ASSETS_IMPORTED);
  }

  // --- archive path ---

  private async importArchive(
    source: Extract<ImportSource, { kind: 'file' | 'url' }>,
    target: RealFileSystemDir,
    context: MixImportContext,
    onProgress: ImportProgress,
  ): Promise<void> {
    const { texts } = this.services;
    onProgress(texts.get('ts:import_preparing_for_import'));
    const hasWasm = this.services.hasWebAssembly ?? (() => typeof WebAssembly === 'object' && WebAssembly !== null);
    if (!hasWasm()) throw new NoWebAssemblyError();
    let reader: SevenZipReader;
    try {
      reader = await SevenZipReader.start(this.services.sevenZip);
    } catch (error) {
      if (error instanceof Error && /fetch|load|network|404/i.test(error.message)) {
        throw new DownloadError('Failed to load 7z-wasm module', { cause: error });
      }
      throw new IOError(
        `The archive reader failed to start: ${error instanceof Error ? error.message : String(error)}`,
        { cause: error },
      );
    }
    try {
      const { name, bytes } = await this.archiveBytes(source, onProgress);
      onProgress(texts.get('ts:import_loading_archive'));
      const fs = reader.fs;
      for (const dir of [ARCHIVE_DIR, WORK_DIR]) {
        try {
          fs.mkdir(dir);
        } catch {
          // already there
        }
      }
      const archivePath = `${ARCHIVE_DIR}/${name.replace(/[/\\]/g, '_')}`;
      fs.writeFile(archivePath, bytes);

      const imported = new Set<string>();
      const wait = this.services.wait ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
      for (const pattern of EXTRACT_PATTERNS) {
        onProgress(texts.get('ts:import_extracting', pattern));
        await wait(100);
        this.extract(reader, archivePath, pattern);
        const matcher = globToRegExp(pattern);
        const names = (fs.readdir(WORK_DIR) as string[]).filter(
          (entry) => entry !== '.' && entry !== '..' && matcher.test(entry),
        );
        for (const entry of names.sort()) {
          const key = topLevelName(entry);
          if (!key) {
            log.warn(`${TAG} "${entry}" is not a plain file name; skipped`);
            continue;
          }
          if (imported.has(key)) continue;
          const path = `${WORK_DIR}/${entry}`;
          let data: Uint8Array;
          try {
            if (!fs.isFile(fs.stat(path).mode)) continue;
            data = fs.readFile(path) as Uint8Array;
          } catch (error) {
            if (pattern !== '*.mix') continue; // vanished meanwhile
            throw new FileNotFoundError(`File "${key}" not found`, { fileName: key, cause: error });
          }
          onProgress(texts.get('ts:import_importing', key));
          if (key.endsWith('.mix')) await importMixFile(context, key, data);
          else await target.writeFile(data, key);
          imported.add(key);
          try {
            fs.unlink(path);
          } catch {
            // freed with the reader
          }
        }
      }

      await this.extractTaunts(reader, archivePath, target);

      const missing = ARCHIVE_REQUIRED_ORDER.find((file) => !imported.has(file));
      if (missing) throw new FileNotFoundError(`File "${missing}" not found`, { fileName: missing });
      if (!(await target.containsEntry('ra2.mix'))) throw new Error('Import verification failed: ra2.mix not found.');
      onProgress(GAME_ASSETS_IMPORTED);
    } finally {
      reader.shutdown();
    }
  }

  private extract(reader: SevenZipReader, archivePath: string, pattern: string): void {
    const run = reader.run(['x', '-ssc-', '-aoa', archivePath, `-o${WORK_DIR}`, pattern], WORK_DIR);
    if (run.code === 0) return;
    if (run.code === 1) {
      log.warn(`${TAG} Extracting "${pattern}": nothing or not everything matched`);
      return;
    }
    const detail = [...run.stderr, ...run.stdout, run.exception instanceof Error ? run.exception.message : ''].join(
      '\n',
    );
    if (/memory|alloc/i.test(detail)) throw new RangeError(`Out of memory while extracting "${pattern}"`);
    throw new ArchiveExtractionError(`Extracting "${pattern}" failed (exit code ${run.code}): ${detail.trim()}`, {
      cause: run.exception,
    });
  }

  private async extractTaunts(reader: SevenZipReader, archivePath: string, target: RealFileSystemDir): Promise<void> {
    try {
      this.extract(reader, archivePath, 'Taunts/*.wav');
      const fs = reader.fs;
      const folder = (fs.readdir(WORK_DIR) as string[]).find((entry) => lookupKey(entry) === 'taunts');
      if (folder) {
        for (const entry of fs.readdir(`${WORK_DIR}/${folder}`) as string[]) {
          const name = topLevelName(entry);
          if (!name?.endsWith('.wav')) continue;
          try {
            await target.writeFile(
              fs.readFile(`${WORK_DIR}/${folder}/${entry}`) as Uint8Array,
              `${StorageFolder.taunts}/${name}`,
            );
          } catch (error) {
            log.warn(`${TAG} Taunt "${entry}" could not be copied`, error);
          }
        }
      }
    } catch (error) {
      log.warn(`${TAG} Taunts could not be extracted`, error);
    }
    await target.getOrCreateDirectory(StorageFolder.taunts);
  }

  private async archiveBytes(
    source: Extract<ImportSource, { kind: 'file' | 'url' }>,
    onProgress: ImportProgress,
  ): Promise<{ name: string; bytes: Uint8Array }> {
    const { texts } = this.services;
    if (source.kind === 'file') {
      return { name: source.file.name || 'archive.7z', bytes: new Uint8Array(await source.file.arrayBuffer()) };
    }
    const download = this.services.download;
    if (!download) throw new ArchiveDownloadError(source.url);
    let received = 0;
    try {
      const bytes = await download(source.url, (loaded, total) => {
        received = loaded;
        if (total) {
          onProgress(
            texts.get(
              'ts:downloadingpgsize',
              (loaded / MIB).toFixed(1),
              (total / MIB).toFixed(1),
              Math.floor((loaded / total) * 100),
            ),
          );
        } else {
          onProgress(texts.get('ts:downloadingpgunkn', (loaded / MIB).toFixed(1)));
        }
      });
      return { name: archiveNameOfUrl(source.url), bytes };
    } catch (error) {
      if (received === 0) throw new ArchiveDownloadError(source.url, { cause: error });
      throw error;
    }
  }
}
