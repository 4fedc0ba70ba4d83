// Failures of page storage that callers tell apart. Every storage operation
// turns what the browser throws into one of these (mapStorageError), so no
// caller ever has to know a DOMException name, and the same code behaves the
// same on every storage kind.

export class FileNotFoundError extends Error {
  // The path that was asked for, where known (error reports name it).
  fileName?: string;

  constructor(message?: string, options?: { cause?: unknown; fileName?: string }) {
    super(message, options);
    this.name = 'FileNotFoundError';
    if (options?.fileName !== undefined) this.fileName = options.fileName;
  }
}

export class IOError extends Error {
  constructor(message?: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'IOError';
  }
}

export class NameNotAllowedError extends IOError {
  constructor(message = 'File name is not allowed', options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'NameNotAllowedError';
  }
}

export class StorageQuotaError extends Error {
  constructor(message = 'Storage quota exceeded', options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'StorageQuotaError';
  }
}

export class NoStorageError extends Error {
  constructor(message = 'No available/functional FS adapters found.', options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'NoStorageError';
  }
}

function errorName(error: unknown): string {
  if (error && typeof error === 'object' && 'name' in error && typeof error.name === 'string') return error.name;
  return 'Error';
}

function errorMessage(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error && typeof error.message === 'string')
    return error.message;
  return String(error);
}

export function isQuotaError(error: unknown): boolean {
  return errorName(error) === 'QuotaExceededError' || /quota/i.test(errorMessage(error));
}

export function isNotFoundError(error: unknown): boolean {
  return errorName(error) === 'NotFoundError';
}

// Chromium says TypeError "Name is not allowed."; the spelling differs
// between engines, so the name error is recognised by its words.
function isNameError(error: unknown): boolean {
  const name = errorName(error);
  const message = errorMessage(error);
  return (
    (name === 'TypeError' ||
      name === 'InvalidCharacterError' ||
      name === 'InvalidModificationError' ||
      name === 'SyntaxError') &&
    /name/i.test(message) &&
    /(not allowed|invalid|illegal)/i.test(message)
  );
}

function isOwnError(error: unknown): boolean {
  return error instanceof FileNotFoundError || error instanceof IOError || error instanceof StorageQuotaError;
}

// `what` names the failed operation for the IOError, for example
// 'File "maps/a.map" could not be read'; `missing` is the message of the
// FileNotFoundError when the storage says the entry is not there.
export function mapStorageError(error: unknown, what: string, missing = `${what} (NotFoundError)`): Error {
  if (isOwnError(error)) return error as Error;
  if (isQuotaError(error)) return new StorageQuotaError(undefined, { cause: error });
  if (isNotFoundError(error)) return new FileNotFoundError(missing, { cause: error });
  if (isNameError(error)) return new NameNotAllowedError(undefined, { cause: error });
  return new IOError(`${what} (${errorName(error)})`, { cause: error });
}
