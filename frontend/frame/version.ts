// The application's version; the same string as the desktop host's. It is
// appended to the front end's own data files ("?v=") so a new version never
// reads a cached old file.
export const APP_VERSION = '0.1.0-beta.3';

export function getVersion(): string {
  return APP_VERSION;
}

export function versioned(url: string): string {
  return `${url}${url.includes('?') ? '&' : '?'}v=${encodeURIComponent(APP_VERSION)}`;
}
