// `GameRes`: the boot's game-resource phase. It opens page storage, looks for
// the game files there, and loads them; when there are none (or loading
// fails) it asks the user through the game-resource dialog and imports what
// they chose, until a load succeeds. The desktop host's folder import leaves
// this loop by reloading the page (the next boot seeds the new files).
//
// States: probing (storage opened, looking for files) → loading → done, or
// prompting → importing → loading; every error shows its text and returns to
// prompting, so the user can always retry with another source.
import type { ContentSource } from '../content_source';
import { lookupKey, normalizeGamePath } from '../game_path';
import { log } from '../log';
import { FileNotFoundError, NoStorageError } from '../storage/errors';
import type { RealFileSystemDir } from '../storage/real_file_system_dir';
import { StorageFile, StorageFolder } from '../storage/storage_layout';
import { GameResSourceType, type GameResConfig } from './game_res_config';
import type { ImportProgress, ImportSource } from './importer';
import type { LoadedResources } from './load_resources';
import { missingRequiredFiles, type ContentProfileInfo } from './profiles';

const TAG = '[GameRes]';

// What the dialog answers.
export type GameResAnswer =
  | { kind: 'source'; source: ContentSource }
  | { kind: 'file'; file: Blob & { name?: string } }
  | { kind: 'url'; url: string };

export interface GameResBoxApi {
  promptForGameRes(defaultArchiveUrl: string | undefined, closable: boolean): Promise<GameResAnswer | undefined>;
}

export interface GameResEnvironment {
  desktopHost: boolean;
  nativeShell: boolean;
  profile: ContentProfileInfo;
  config: {
    gameResHttpBaseUrl?: string | undefined;
    gameResArchiveUrl?: string | undefined;
    gameresBaseUrl?: string | undefined;
  };
  // The installed mod the content selection names, if any.
  selectedMod?: string;
  openStorage(): Promise<RealFileSystemDir | undefined>;
  fetch(url: string, init?: RequestInit): Promise<Response>;
  box: GameResBoxApi;
  importer: { import(source: ImportSource, target: RealFileSystemDir, onProgress: ImportProgress): Promise<void> };
  load(storage: RealFileSystemDir, options: { lenientChecksums: boolean }): Promise<LoadedResources>;
  progress(text: string): void;
  progressDone(): void;
  setSplashBackground(url: string): void;
  // The game's splash picture made from the mounted content, for a storage
  // that has none yet (the host's store is a plain copy of the game folder).
  makeSplash?(): Promise<Blob | undefined>;
  randomId(): string;
}

export interface GameResOutcome {
  // The source to save, when it changed.
  config?: GameResConfig;
  resources: LoadedResources;
}

export type ErrorHandler = (error: unknown) => Promise<void>;

export class GameRes {
  private storage: RealFileSystemDir | undefined;
  private servedFiles: string[] | undefined;
  private activeMod: string | undefined;
  private splashUrl: string | undefined;

  constructor(private readonly env: GameResEnvironment) {}

  async init(
    saved: GameResConfig | undefined,
    onLoadError: ErrorHandler,
    onImportError: ErrorHandler,
  ): Promise<GameResOutcome> {
    const { env } = this;
    this.storage = await this.openStorage();
    if (this.storage && env.config.gameResHttpBaseUrl) await this.readServedInstallation(env.config.gameResHttpBaseUrl);

    let source = saved;
    let changed = false;
    if (!source || source.source === GameResSourceType.Cdn) {
      if (await this.filesFound()) {
        source = { source: GameResSourceType.Local };
        changed = true;
      }
    }
    if (env.desktopHost && source?.source === GameResSourceType.Cdn) {
      log.info(`${TAG} The download source is not used in the desktop host; dropped`);
      source = undefined;
    }
    await this.openModAndMapFolders();

    if (source) {
      await this.setSplash();
      try {
        const resources = await this.loadResources(source);
        return changed ? { config: source, resources } : { resources };
      } catch (error) {
        log.warn(`${TAG} Loading the game files failed`, error);
        await onLoadError(error);
      }
    }
    return this.promptUntilLoaded(onLoadError, onImportError);
  }

  private async openStorage(): Promise<RealFileSystemDir | undefined> {
    try {
      return await this.env.openStorage();
    } catch (error) {
      log.warn(`${TAG} No page storage; continuing without it`, error);
      return undefined;
    }
  }

  private async readServedInstallation(baseUrl: string): Promise<void> {
    try {
      const response = await this.env.fetch(`${baseUrl.replace(/\/$/, '')}/manifest.json`, { cache: 'no-store' });
      if (!response.ok) throw new Error(`HTTP status ${response.status}`);
      const manifest = (await response.json()) as { files?: Array<{ path?: unknown }> };
      const files: string[] = [];
      for (const file of manifest.files ?? []) {
        try {
          if (typeof file.path === 'string') files.push(normalizeGamePath(file.path));
        } catch {
          log.warn(`${TAG} Served file "${String(file.path)}" has an unsafe path; left out`);
        }
      }
      this.servedFiles = files;
      log.info(`${TAG} Served installation at ${baseUrl} lists ${files.length} files`);
    } catch (error) {
      log.warn(`${TAG} The served installation at ${baseUrl} could not be read`, error);
    }
  }

  private async filesFound(): Promise<boolean> {
    const { profile } = this.env;
    const top = this.storage ? await this.storage.getEntries() : [];
    if (missingRequiredFiles(profile, top).length === 0) return true;
    return this.servedFiles !== undefined && missingRequiredFiles(profile, this.servedFiles).length === 0;
  }

  private async openModAndMapFolders(): Promise<void> {
    const storage = this.storage;
    if (!storage) return;
    const mod = this.env.selectedMod;
    if (mod) {
      if (await storage.containsEntry(`${StorageFolder.mods}/${mod}`)) {
        this.activeMod = mod;
      } else {
        log.warn(`${TAG} The selected mod "${mod}" is not installed; the selection is dropped`);
      }
    }
    // The user's maps folder is read where it exists; a boot without game
    // files writes nothing into storage.
    if (await storage.containsEntry(StorageFolder.maps))
      log.info(`${TAG} User maps are read from "${StorageFolder.maps}"`);
  }

  get mod(): string | undefined {
    return this.activeMod;
  }

  // The game's own splash picture, once imported: the mod's first, else the base game's.
  private async setSplash(): Promise<void> {
    const storage = this.storage;
    if (!storage) return;
    const candidates = [
      ...(this.activeMod ? [`${StorageFolder.mods}/${this.activeMod}/${StorageFile.splashImage}`] : []),
      StorageFile.splashImage,
    ];
    for (const path of candidates) {
      try {
        const file = await storage.getRawFile(path);
        if (this.splashUrl) URL.revokeObjectURL(this.splashUrl);
        this.splashUrl = URL.createObjectURL(file);
        this.env.setSplashBackground(this.splashUrl);
        return;
      } catch (error) {
        if (!(error instanceof FileNotFoundError)) log.warn(`${TAG} The splash picture could not be read`, error);
      }
    }
  }

  private async loadResources(source: GameResConfig): Promise<LoadedResources> {
    if (source.source === GameResSourceType.Cdn) return this.loadFromDownloadSource(source);
    const storage = this.storage;
    if (!storage) throw new NoStorageError('No available storage adapters for local/archive resources.');
    const resources = await this.env.load(storage, {
      lenientChecksums: this.activeMod !== undefined || this.servedFiles !== undefined,
    });
    if (!this.splashUrl) await this.makeSplash(storage);
    return resources;
  }

  private async makeSplash(storage: RealFileSystemDir): Promise<void> {
    try {
      const image = await this.env.makeSplash?.();
      if (!image) return;
      await storage.writeFile(image, StorageFile.splashImage);
      await this.setSplash();
    } catch (error) {
      log.warn(`${TAG} The splash picture could not be made`, error);
    }
  }

  private async loadFromDownloadSource(source: GameResConfig): Promise<LoadedResources> {
    const base = (source.cdnUrl ?? this.env.config.gameresBaseUrl ?? '').replace(/\/$/, '');
    const response = await this.env.fetch(`${base}/manifest.json`);
    if (!response.ok) throw new Error(`Failed to fetch ${base}/manifest.json (${response.status})`);
    const manifest = (await response.json()) as { version?: unknown; format?: unknown };
    if (manifest.version !== 2) throw new Error(`Unknown manifest version ${String(manifest.version)}`);
    if (manifest.format !== 'mix') throw new Error(`Unsupported CDN resource format ${String(manifest.format)}`);
    throw new Error('Playing from a download source is not available in this build; import the game files instead.');
  }

  private closable(): boolean {
    return Boolean(this.env.config.gameresBaseUrl) && this.activeMod === undefined && !this.env.desktopHost;
  }

  private async promptUntilLoaded(onLoadError: ErrorHandler, onImportError: ErrorHandler): Promise<GameResOutcome> {
    let defaultUrl = this.env.config.gameResArchiveUrl;
    for (;;) {
      const closable = this.closable();
      const answer = await this.env.box.promptForGameRes(defaultUrl, closable);
      let config: GameResConfig;
      if (!answer) config = { source: closable ? GameResSourceType.Cdn : GameResSourceType.Local };
      else if (answer.kind === 'source') config = { source: GameResSourceType.Local };
      else config = { source: GameResSourceType.Archive };
      if (answer?.kind === 'url') defaultUrl = answer.url;

      if (config.source !== GameResSourceType.Cdn && answer) {
        try {
          await this.importAnswer(answer);
        } catch (error) {
          if (!(await this.onlyTauntsMissing(error))) {
            log.warn(`${TAG} Import failed`, error);
            await onImportError(error);
            continue;
          }
        } finally {
          this.env.progressDone();
        }
      }
      try {
        await this.setSplash();
        const resources = await this.loadResources(config);
        return { config, resources };
      } catch (error) {
        log.warn(`${TAG} Loading the game files failed`, error);
        await onLoadError(error);
      }
    }
  }

  private async importAnswer(answer: GameResAnswer): Promise<void> {
    const storage = this.storage;
    if (!storage) throw new NoStorageError('No storage adapters available for import.');
    const onProgress: ImportProgress = (text, splash) => {
      this.env.progress(text);
      if (splash && typeof URL.createObjectURL === 'function') {
        if (this.splashUrl) URL.revokeObjectURL(this.splashUrl);
        this.splashUrl = URL.createObjectURL(splash);
        this.env.setSplashBackground(this.splashUrl);
      }
    };
    if (answer.kind === 'source') {
      await this.importContentSource(storage, answer.source, onProgress);
    } else if (answer.kind === 'file') {
      await this.env.importer.import({ kind: 'file', file: answer.file }, storage, onProgress);
    } else {
      await this.env.importer.import({ kind: 'url', url: answer.url }, storage, onProgress);
    }
  }

  // A content source is staged in the cache first (streaming each file), so
  // the importer reads it as a folder of page storage however the source
  // delivers its files; the staging folder goes with the source.
  private async importContentSource(
    storage: RealFileSystemDir,
    source: ContentSource,
    onProgress: ImportProgress,
  ): Promise<void> {
    const folder = `${StorageFolder.cache}/game-content-import-${this.env.randomId()}`;
    try {
      const staging = await storage.getOrCreateDirectory(folder);
      for (const file of source.files) await staging.writeFile(await source.readFile(file.path), file.path);
      const staged = await stagedSource(
        staging,
        source.files.map((file) => file.path),
        source.name,
      );
      await this.env.importer.import({ kind: 'folder', source: staged }, storage, onProgress);
    } finally {
      try {
        await storage.deleteDirectory(folder, true);
      } catch (error) {
        log.warn(`${TAG} The import staging folder could not be deleted`, error);
      }
      await source.dispose();
    }
  }

  private async onlyTauntsMissing(error: unknown): Promise<boolean> {
    if (!(error instanceof FileNotFoundError) || lookupKey(error.fileName ?? '') !== 'taunts' || !this.storage)
      return false;
    if (missingRequiredFiles(this.env.profile, await this.storage.getEntries()).length > 0) return false;
    await this.storage.getOrCreateDirectory(StorageFolder.taunts);
    return true;
  }
}

async function stagedSource(dir: RealFileSystemDir, paths: string[], name: string | undefined): Promise<ContentSource> {
  const files = [];
  for (const path of paths) files.push({ path, size: (await dir.getRawFile(path)).size });
  return {
    kind: 'directory',
    ...(name ? { name } : {}),
    files,
    readFile: async (path) => (await dir.getRawFile(path)).stream() as ReadableStream<Uint8Array>,
    dispose: async () => undefined,
  };
}
