// Failures of the game-resource import and of the checks before the mount,
// as named classes: the import-error handler tells them apart by class.
export { FileNotFoundError, NoStorageError, StorageQuotaError } from '../storage/errors';
export { InvalidArchiveError, ArchiveExtractionError } from '../pickers/errors';

export class ChecksumError extends Error {
  constructor(
    message: string,
    readonly fileName?: string,
  ) {
    super(message);
    this.name = 'ChecksumError';
  }
}

export class NoWebAssemblyError extends Error {
  constructor(message = 'WebAssembly is not available or not an object.') {
    super(message);
    this.name = 'NoWebAssemblyError';
  }
}

// A URL download that failed before any byte arrived.
export class ArchiveDownloadError extends Error {
  constructor(
    readonly url: string,
    options?: { cause?: unknown },
  ) {
    super(`Failed to download archive from "${url}"`, options);
    this.name = 'ArchiveDownloadError';
  }
}
