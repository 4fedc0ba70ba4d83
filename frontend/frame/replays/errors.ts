// Failures of the replay store that callers tell apart. A full storage is not
// one of them: StorageQuotaError (frame/storage) passes through unchanged, so
// the page shows its own message for it.

// A replay file or the list could not be written.
export class ReplayStorageError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'ReplayStorageError';
  }
}

// Keeping a replay under a name that another replay already has.
export class ReplayExistsError extends Error {
  constructor(name: string) {
    super(`A replay with name "${name}" already exists`);
    this.name = 'ReplayExistsError';
  }
}

// A replay to save that has no name yet.
export class ReplayNotInitializedError extends Error {
  constructor() {
    super('Replay is not initialized');
    this.name = 'ReplayNotInitializedError';
  }
}
