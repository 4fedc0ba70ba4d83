// The replay store: what the rest of the front end imports.
export { ReplayStorageError, ReplayExistsError, ReplayNotInitializedError } from './errors';
export { replayJson, toReplayData } from './replay_json';
export {
  ReplayStorageFileSystem,
  ReplayStorageMemStorage,
  replayFileName,
  parseReplayList,
  REPLAY_EXTENSION,
  UNSAVED_PREFIX,
  INDEX_FILE,
  type ReplayListEntry,
  type ReplayStorage,
  type ReplayStoreLog,
} from './replay_storage';
export {
  ReplayManager,
  engineReplayCodec,
  MAX_UNKEPT_REPLAYS,
  type ReplayCodec,
  type SavableReplay,
  type LoadedReplay,
  type ReplayImportFile,
} from './replay_manager';
export {
  Autosaver,
  resumableAutosave,
  BACKGROUND_RESUME_KEY,
  type AutosaveMatch,
  type AutosaveIdentity,
  type BackgroundResumeRecord,
} from './autosave';
