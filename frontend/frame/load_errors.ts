// The texts of a failed game-resource load: the common heading, a blank
// line, and one detail chosen by what went wrong. Errors are told apart by
// their class name (the storage, download and import modules name theirs) or,
// for failures the browser raises itself, by their message.

export interface TextSource {
  get(key: string, ...args: Array<string | number>): string;
}

export interface LoadErrorText {
  text: string;
  // An input/output failure of storage leaves nothing to go back to.
  fatal: boolean;
  // False when no detail applies; the caller logs the error then.
  explained: boolean;
}

function nameOf(error: unknown): string {
  return error && typeof error === 'object' && 'name' in error ? String((error as { name: unknown }).name) : '';
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

function fileNameOf(error: unknown): string {
  if (error && typeof error === 'object') {
    for (const member of ['fileName', 'filename', 'file', 'path']) {
      const value = (error as Record<string, unknown>)[member];
      if (typeof value === 'string' && value) return value;
    }
  }
  return '';
}

function detailOf(error: unknown, strings: TextSource): { detail: string; fatal: boolean } | undefined {
  const name = nameOf(error);
  const message = messageOf(error);
  if (name === 'ChecksumError')
    return { detail: strings.get('ts:import_checksum_mismatch', fileNameOf(error)), fatal: false };
  if (name === 'FileNotFoundError' || name === 'NotFoundError') {
    return { detail: strings.get('ts:import_file_not_found', fileNameOf(error)), fatal: false };
  }
  if (name === 'DownloadError' || message.includes('XHR error') || message.includes('Failed to fetch')) {
    return { detail: strings.get('ts:downloadfailed'), fatal: false };
  }
  if (name === 'NoStorageError') return { detail: strings.get('ts:import_no_storage'), fatal: false };
  if (/out of memory|allocation/i.test(message)) return { detail: strings.get('ts:gameinitoom'), fatal: false };
  if (name === 'StorageQuotaError' || name === 'QuotaExceededError') {
    return { detail: strings.get('ts:storage_quota_exceeded'), fatal: false };
  }
  // A refused file name is a kind of input/output error of storage.
  if (name === 'IOError' || name === 'NameNotAllowedError')
    return { detail: strings.get('ts:storage_io_error'), fatal: true };
  return undefined;
}

export function loadErrorText(error: unknown, strings: TextSource): LoadErrorText {
  const heading = strings.get('ts:import_load_files_failed');
  const found = detailOf(error, strings);
  if (!found) return { text: heading, fatal: false, explained: false };
  return { text: `${heading}\n\n${found.detail}`, fatal: found.fatal, explained: true };
}
