// The texts of a failed import: the common heading, a blank line and one
// detail chosen by the error's class, or for failures the browser raises
// itself, by its message. A failed archive download replaces the whole text.
import type { TextSource } from '../load_errors';

const NETWORK_MESSAGES = [
  'XHR error',
  'Failed to fetch',
  'CompileError: WebAssembly',
  'SystemJS',
  'NetworkError',
  'Load failed',
];
const MEMORY = /memory|allocation/i;

function nameOf(error: unknown): string {
  return error && typeof error === 'object' && 'name' in error ? String((error as { name: unknown }).name) : '';
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

function member(error: unknown, names: string[]): string {
  if (!error || typeof error !== 'object') return '';
  for (const name of names) {
    const value = (error as Record<string, unknown>)[name];
    if (typeof value === 'string' && value) return value;
  }
  return '';
}

function causeText(error: unknown): string {
  const cause = error instanceof Error ? error.cause : undefined;
  return `${messageOf(error)} ${cause === undefined ? '' : messageOf(cause)}`;
}

function detailOf(error: unknown, strings: TextSource): string | undefined {
  const name = nameOf(error);
  const message = messageOf(error);
  if (name === 'FileNotFoundError' || name === 'NotFoundError')
    return strings.get('ts:import_file_not_found', member(error, ['fileName', 'filename', 'file', 'path']));
  if (name === 'InvalidArchiveError') return strings.get('ts:import_invalid_archive');
  if (name === 'ArchiveExtractionError') {
    return strings.get(MEMORY.test(causeText(error)) ? 'ts:import_out_of_memory' : 'ts:import_archive_extract_failed');
  }
  if (name === 'NoWebAssemblyError') return strings.get('ts:import_no_web_assembly');
  if (name === 'ChecksumError') return strings.get('ts:import_checksum_mismatch', member(error, ['fileName']));
  if (name === 'DownloadError' || NETWORK_MESSAGES.some((text) => message.includes(text)))
    return strings.get('ts:downloadfailed');
  if (name === 'NoStorageError') return strings.get('ts:import_no_storage');
  if (MEMORY.test(message) || error instanceof RangeError) return strings.get('ts:import_out_of_memory');
  if (name === 'StorageQuotaError' || name === 'QuotaExceededError') return strings.get('ts:storage_quota_exceeded');
  return undefined;
}

export function importErrorText(error: unknown, strings: TextSource): { text: string; explained: boolean } {
  if (nameOf(error) === 'ArchiveDownloadError') {
    return { text: strings.get('ts:import_archive_download_failed', member(error, ['url'])), explained: true };
  }
  const heading = strings.get('ts:import_failed');
  const detail = detailOf(error, strings);
  return detail === undefined
    ? { text: heading, explained: false }
    : { text: `${heading}\n\n${detail}`, explained: true };
}
