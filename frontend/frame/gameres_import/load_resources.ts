// Loading the resources once a local source is chosen: the required archives
// at the top of storage, the retail checksums, the engine's own files from
// "/res/" as the in-memory archive "engine-resources", then the engine's
// start-up mount over page storage, the emptied download cache and the
// interface images the menus' style sheets read.
import { lookupKey } from '../game_path';
import { log } from '../log';
import { looksLikeHtml } from '../resource_loading/http_request';
import { FileNotFoundError } from '../storage/errors';
import { engineDirectoryAdapter, PageStorageDirectory } from '../storage/page_storage_directory';
import type { RealFileSystemDir } from '../storage/real_file_system_dir';
import { NON_GAME_ROOT_FOLDERS, StorageFolder } from '../storage/storage_layout';
import { versioned } from '../version';
import type { EngineDirectoryAdapter } from '../../engine/engine_module';
import { checkRetailChecksum, type ChecksumTable, type Crc32Continue } from './checksums';
import { engineDisplayName, missingRequiredFiles, type ContentProfileInfo } from './profiles';

const TAG = '[GameRes]';

// Fetched from "/res/" and mounted together as "engine-resources".
export const ENGINE_RESOURCE_FILES = [
  'rulestk.ini',
  'arttk.ini',
  'mpmodestk.ini',
  'mpfreeforallmd.ini',
  'missions.pkt',
  'nodogengikills.ini',
  'ui.ini',
  'settings.png',
  'info.png',
  'creditstk.txt',
  'menulogo.png',
] as const;

export interface EngineFile {
  name: string;
  bytes: Uint8Array;
}

export interface LoadEngine {
  mountGameFromPageStorage(directory: EngineDirectoryAdapter, profileId: string, engineFiles: EngineFile[]): string[];
  crc32Continue: Crc32Continue;
}

// Makes the menus' interface pictures from the mounted content (variable → CSS value).
export type InterfaceImageMaker = () => Map<string, string>;

export interface LoadOptions {
  engine: LoadEngine;
  storage: RealFileSystemDir;
  profile: ContentProfileInfo;
  fetch: (url: string, init?: RequestInit) => Promise<Response>;
  // The seed already compared sizes in a native shell; the checksum is skipped there.
  nativeShell: boolean;
  // A mod is active or served files are in use: a checksum mismatch is only logged.
  lenientChecksums: boolean;
  checksums?: ChecksumTable;
  root?: HTMLElement;
  interfaceImages?: InterfaceImageMaker;
}

export interface LoadedResources {
  archives: string[];
  cssVariables: string[];
}

export function requiredFilesMessage(profile: ContentProfileInfo, missing: readonly string[]): string {
  return `Required ${engineDisplayName(profile.engine)} archives are missing: ${missing.join(', ')}`;
}

export async function fetchEngineFiles(fetch: LoadOptions['fetch']): Promise<EngineFile[]> {
  const files: EngineFile[] = [];
  for (const name of ENGINE_RESOURCE_FILES) {
    try {
      const response = await fetch(versioned(`/res/${name}`));
      if (!response.ok) throw new Error(`HTTP status ${response.status}`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      // The app scheme answers a missing file with the page itself.
      if (looksLikeHtml(bytes)) throw new Error('the answer is the page, not the file');
      files.push({ name, bytes });
    } catch (error) {
      log.warn(`${TAG} Engine file "${name}" could not be loaded; left out`, error);
    }
  }
  return files;
}

export async function loadGameResources(options: LoadOptions): Promise<LoadedResources> {
  const { storage, profile } = options;
  const root = await PageStorageDirectory.open(storage, { skipFolders: NON_GAME_ROOT_FOLDERS, handOver: true });
  const paths = root.listFiles().map((file) => file.path);
  const missing = missingRequiredFiles(
    profile,
    paths.filter((path) => !path.includes('/')),
  );
  if (missing.length > 0) {
    throw new FileNotFoundError(requiredFilesMessage(profile, missing), { fileName: missing[0]! });
  }

  if (!options.nativeShell) {
    for (const name of ['ra2.mix', 'multi.mix']) {
      await checkRetailChecksum(name, await storage.getRawFile(name), options.engine.crc32Continue, {
        ...(options.checksums ? { table: options.checksums } : {}),
        lenient: options.lenientChecksums,
      });
    }
  }

  const engineFiles = await fetchEngineFiles(options.fetch);
  await root.load(paths);
  // The mounted content keeps reading its archives' entries from these
  // buffers for as long as it is mounted: they are not released here.
  const archives = options.engine.mountGameFromPageStorage(engineDirectoryAdapter(root), profile.id, engineFiles);
  log.info(`${TAG} Mounted ${archives.length} archives for ${profile.displayName}: ${archives.join(', ')}`);

  await emptyDownloadCache(storage);
  const cssVariables = options.root ? publishInterfaceImages(options.root, engineFiles, options.interfaceImages) : [];
  return { archives, cssVariables };
}

async function emptyDownloadCache(storage: RealFileSystemDir): Promise<void> {
  try {
    if (await storage.containsEntry(StorageFolder.cache)) await storage.deleteDirectory(StorageFolder.cache, true);
  } catch (error) {
    log.warn(`${TAG} The download cache could not be emptied`, error);
  }
}

// The menus' style sheets read their pictures from these variables: the
// menu logo is a PNG of ours, the rest is made from the game's pictures.
function publishInterfaceImages(
  root: HTMLElement,
  engineFiles: readonly EngineFile[],
  make?: InterfaceImageMaker,
): string[] {
  const published: string[] = [];
  const logo = engineFiles.find((file) => lookupKey(file.name) === 'menulogo.png');
  if (logo && typeof URL.createObjectURL === 'function') {
    const url = URL.createObjectURL(new Blob([logo.bytes as BlobPart], { type: 'image/png' }));
    root.style.setProperty('--res-menu-logo', `url("${url}")`);
    published.push('--res-menu-logo');
  }
  for (const [variable, value] of make?.() ?? []) {
    root.style.setProperty(variable, value);
    published.push(variable);
  }
  return published;
}
