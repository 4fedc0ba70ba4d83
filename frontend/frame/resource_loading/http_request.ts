// HttpRequest: one URL fetched with cancellation, progress and uniform
// errors. Every failure is a DownloadError, or the cancellation error when
// the token was cancelled. Bodies are read chunk by chunk (a large body read
// whole is slow in the web view) and joined once; nothing is cached here.
import { CancellationError, type CancellationToken } from '../cancellation';
import { log } from '../log';
import { APP_SCHEME } from '../native_shell';
import { DownloadError } from './download_error';

export interface FetchOptions {
  body?: BodyInit | null;
  method?: string;
  headers?: HeadersInit;
  // Called with the byte length of each received chunk and the response's
  // Content-Length (0 when absent).
  onProgress?: (chunkBytes: number, contentLength: number) => void;
  // Accept an answer whose type is HTML.
  allowHtmlMimeType?: boolean;
}

export type ResultType = 'binary' | 'text' | 'json';

export type FetchFunction = (input: string, init?: RequestInit) => Promise<Response>;

const HTML_STARTS = ['<!doctype html', '<html', '<head', '<body'];

function errorName(error: unknown): string {
  return error instanceof Error ? error.name : 'Error';
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function isAbort(error: unknown): boolean {
  return errorName(error) === 'AbortError';
}

// The host name of the app scheme for pages served over http: its own
// fallback page is HTML, but the files it serves may be typed as HTML too.
// A relative URL is on the page's own host, so it is resolved against the
// page's address.
function isAppSchemeHttpHost(url: string): boolean {
  try {
    const page = (globalThis as { location?: { href?: string } }).location?.href;
    return new URL(url, page ?? 'http://localhost/').hostname === `${APP_SCHEME}.localhost`;
  } catch {
    return false;
  }
}

export function looksLikeHtml(bytes: Uint8Array): boolean {
  const head = new TextDecoder('utf-8', { ignoreBOM: false }).decode(bytes.subarray(0, 512));
  const text = head
    .replace(/^\uFEFF/, '')
    .trimStart()
    .toLowerCase();
  return HTML_STARTS.some((start) => text.startsWith(start));
}

function join(chunks: Uint8Array[], total: number): Uint8Array {
  if (chunks.length === 1) return chunks[0]!;
  if (chunks.length === 0) return new Uint8Array(0);
  const out = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return out;
}

export class HttpRequest {
  private readonly fetchFn: FetchFunction;

  constructor(options: { fetch?: FetchFunction } = {}) {
    this.fetchFn = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  }

  async fetchText(url: string, token?: CancellationToken | null, options: FetchOptions = {}): Promise<string> {
    return this.parseResult('text', await this.fetchRaw(url, token, options)) as string;
  }

  async fetchBinary(url: string, token?: CancellationToken | null, options: FetchOptions = {}): Promise<Uint8Array> {
    return this.fetchRaw(url, token, options);
  }

  async fetchJson<T = unknown>(url: string, token?: CancellationToken | null, options: FetchOptions = {}): Promise<T> {
    return this.parseResult('json', await this.fetchRaw(url, token, options)) as T;
  }

  fetchHtml(url: string, token?: CancellationToken | null, options: FetchOptions = {}): Promise<string> {
    return this.fetchText(url, token, { ...options, allowHtmlMimeType: true });
  }

  parseResult(type: ResultType, bytes: Uint8Array): Uint8Array | string | unknown {
    if (type === 'binary') return bytes;
    const text = new TextDecoder().decode(bytes);
    if (type === 'text') return text;
    try {
      return JSON.parse(text) as unknown;
    } catch (error) {
      throw new Error(`Failed to parse JSON: ${errorMessage(error)}. Content: ${text.slice(0, 100)}`);
    }
  }

  async fetchRaw(url: string, token?: CancellationToken | null, options: FetchOptions = {}): Promise<Uint8Array> {
    const controller = new AbortController();
    const unregister = token?.register(() => controller.abort());
    try {
      return await this.fetchAndRead(url, token ?? undefined, options, controller.signal);
    } finally {
      unregister?.();
    }
  }

  private async fetchAndRead(
    url: string,
    token: CancellationToken | undefined,
    options: FetchOptions,
    signal: AbortSignal,
  ): Promise<Uint8Array> {
    let response: Response;
    try {
      const init: RequestInit = { signal };
      if (options.body !== undefined) init.body = options.body;
      if (options.method !== undefined) init.method = options.method;
      if (options.headers !== undefined) init.headers = options.headers;
      response = await this.fetchFn(url, init);
    } catch (error) {
      if (token && (isAbort(error) || token.isCancelled())) throw new CancellationError(token);
      log.error('Fetch raw failed:', error);
      throw new DownloadError(`Fetch failed with error: ${errorName(error)}: ${errorMessage(error)}`, { cause: error });
    }
    if (response.status < 200 || response.status > 299) {
      throw new DownloadError(`Fetch failed with status ${response.status}: ${response.statusText}`, {
        statusCode: response.status,
      });
    }
    if (!response.body) throw new DownloadError('Response has no body.');

    const contentLength = Number(response.headers.get('content-length')) || 0;
    const reader = response.body.getReader();
    const chunks: Uint8Array[] = [];
    let total = 0;
    try {
      for (;;) {
        token?.throwIfCancelled();
        const { done, value } = await reader.read();
        if (token?.isCancelled()) {
          await reader.cancel('Download cancelled by user').catch(() => {});
          throw new CancellationError(token);
        }
        if (done) break;
        if (!value || value.byteLength === 0) continue;
        chunks.push(value);
        total += value.byteLength;
        options.onProgress?.(value.byteLength, contentLength);
      }
    } catch (error) {
      if (error instanceof CancellationError) throw error;
      if (token && (isAbort(error) || token.isCancelled())) throw new CancellationError(token);
      log.error('Error during response body reading:', error);
      throw new DownloadError(`Failed to read response body: ${errorMessage(error)}`, { cause: error });
    }
    const bytes = join(chunks, total);

    const type = response.headers.get('content-type') ?? '';
    if (type.includes('text/html') && !options.allowHtmlMimeType) {
      if (!(isAppSchemeHttpHost(url) && !looksLikeHtml(bytes))) {
        throw new DownloadError(`Fetch failed with invalid mime type "${type}" (HTTP status ${response.status})`);
      }
    }
    return bytes;
  }
}
