// Catalogue mod downloads done natively by the Android shell. The shell
// reports through one window callback with the request id and an event:
// progress events carry `progress` and `total`, the final one
// {success, token, url, size, cancelled, error}.
import { errorText, type AndroidBridge, type ShellWindow } from './types';

export interface NativeModDownload {
  token: string;
  url: string;
  size: number;
}

export interface NativeModDownloadOptions {
  onProgress?: (percent: number | undefined) => void;
  onRequestId?: (id: string) => void;
}

export class NativeModDownloads {
  private readonly pending = new Map<string, (event: Record<string, unknown>) => void>();

  constructor(private readonly win: ShellWindow) {}

  // Resolves with where the archive can be read from; `onProgress` gets a
  // percentage when the size is known. The request id lets the caller cancel.
  start(
    android: AndroidBridge | undefined,
    url: string,
    options: NativeModDownloadOptions = {},
  ): Promise<NativeModDownload> {
    if (!android?.startModDownload) return Promise.reject(new Error('Native mod download is not available'));
    const requestId = `mod-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;
    this.installCallback();
    options.onRequestId?.(requestId);
    return new Promise((resolve, reject) => {
      this.pending.set(requestId, (event) => {
        if (event.event === 'progress') {
          const total = Number(event.total);
          options.onProgress?.(total > 0 ? Math.round((Number(event.progress) / total) * 100) : undefined);
          return;
        }
        this.pending.delete(requestId);
        if (event.success && typeof event.token === 'string') {
          resolve({ token: event.token, url: String(event.url ?? ''), size: Number(event.size) || 0 });
        } else {
          reject(new Error(event.cancelled ? 'Mod download cancelled' : String(event.error ?? 'Mod download failed')));
        }
      });
      try {
        if (android.startModDownload?.(url, requestId) === false) {
          this.pending.delete(requestId);
          reject(new Error('Native mod download could not be started'));
        }
      } catch (error) {
        this.pending.delete(requestId);
        reject(new Error(errorText(error)));
      }
    });
  }

  private installCallback(): void {
    this.win.__RA2_NATIVE_MOD_DOWNLOAD_CALLBACK__ = (requestId: string, event: Record<string, unknown>) => {
      this.pending.get(requestId)?.(event ?? {});
    };
  }
}
