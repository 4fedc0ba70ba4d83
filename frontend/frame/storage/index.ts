// Page storage: what the rest of the front end imports.
export {
  FileNotFoundError,
  IOError,
  NameNotAllowedError,
  StorageQuotaError,
  NoStorageError,
  mapStorageError,
} from './errors';
export type { StorageDirectoryHandle, StorageFileHandle, StorageHandle, StorageWritable } from './handles';
export { PART_SIZE, partName, partCount, wholeFileName } from './large_file_parts';
export { RealFileSystemDir, type StoredFile, type WritableSource } from './real_file_system_dir';
export {
  browserEnvironment,
  consoleLog,
  type StorageEnvironment,
  type StorageKind,
  type StorageKindName,
  type StorageLog,
} from './storage_kinds';
export {
  openStorage,
  candidateKinds,
  BROWSER_CHECK_FILE,
  type OpenedStorage,
  type StorageRequest,
} from './open_storage';
export {
  migrateToNative,
  openPageStorage,
  estimateAllowsMigration,
  MIGRATING_FILE_MESSAGE,
  type MigrationOutcome,
  type MigrationProgress,
} from './migration';
export {
  LocalPrefs,
  StorageKey,
  type StorageKeyName,
  ACTIVE_CONTENT_KEY,
  MIGRATION_PENDING_KEY,
  SHELL_SEED_RELOADED_KEY,
} from './local_prefs';
export { normalizeStoragePath, lookupKey } from './storage_path';
export { StorageFolder, StorageFile, NON_GAME_ROOT_FOLDERS } from './storage_layout';
export {
  PageStorageDirectory,
  engineDirectoryAdapter,
  type EngineRealFileSystemDir,
  type EngineDirectoryAdapter,
  type RealFileInfo,
  type OpenOptions as PageStorageOpenOptions,
} from './page_storage_directory';
