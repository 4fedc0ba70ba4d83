// Failures of the in-page unpacker that callers tell apart (the mods screen
// maps them to its own texts). Running out of memory is a RangeError.
export class InvalidArchiveError extends Error {
  override name = 'InvalidArchiveError';
}

export class ArchiveExtractionError extends Error {
  override name = 'ArchiveExtractionError';
}

export function isUnpackError(error: unknown): boolean {
  return error instanceof InvalidArchiveError || error instanceof ArchiveExtractionError || error instanceof RangeError;
}
