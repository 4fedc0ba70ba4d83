// Every network failure of the page's downloads is a DownloadError (or the
// cancellation error, which callers tell apart).
export class DownloadError extends Error {
  override name = 'DownloadError';
  readonly statusCode?: number;

  constructor(message: string, options: { cause?: unknown; statusCode?: number } = {}) {
    super(message, options.cause === undefined ? undefined : { cause: options.cause });
    if (options.statusCode !== undefined) this.statusCode = options.statusCode;
  }
}
