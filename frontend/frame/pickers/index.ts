// Browser pickers and in-page unpacking: the entry that the game-resource
// import and the mod screens call (docs/downloads-and-unpacking.md).
import type { BrowserModPicker } from '../shell/types';
import { pickArchives, pickFolder, type PickerWindow } from './browser_pickers';
import type { UnpackOptions } from './unpack_archives';

export {
  pickArchives,
  pickFolder,
  pickWithHiddenInput,
  folderInputFiles,
  ARCHIVE_ACCEPT,
  type PickerWindow,
} from './browser_pickers';
export { unpackArchives, ARCHIVE_EXTENSIONS, DEFAULT_MAX_UNPACKED_BYTES, type UnpackOptions } from './unpack_archives';
export { InvalidArchiveError, ArchiveExtractionError, isUnpackError } from './errors';
export { pickedFilesSource, type PickedFile } from './picked_source';
export {
  droppedContent,
  droppedEntries,
  sourceOfEntry,
  type DropTransfer,
  type DroppedItem,
  type DroppedEntry,
} from './dropped_content';
export type { SevenZipOptions, SevenZipFactory } from './seven_zip';

export function pickGameFolder(options: { win?: PickerWindow } = {}) {
  return pickFolder(options);
}

export function pickModFolder(options: { win?: PickerWindow } = {}) {
  return pickFolder(options);
}

// nativeShell's browser mod picker: a folder, or archives unpacked in the page.
export function browserModPicker(unpack?: UnpackOptions): BrowserModPicker {
  return (kind, options) =>
    kind === 'directory'
      ? pickFolder()
      : pickArchives({
          multiple: options.multiple,
          ...(options.onProgress ? { onProgress: options.onProgress } : {}),
          ...(unpack ? { unpack } : {}),
        });
}
