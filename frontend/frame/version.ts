// The application's version; the same string as the desktop host's. It is
// appended to the front end's own data files ("?v=") so a new version never
// reads a cached old file.
//
// The bundler and the test runner set it from the file VERSION at the
// repository root, the one source of the version (scripts/version.mjs).
declare const __KESTRUM_VERSION__: string;
export const APP_VERSION: string = __KESTRUM_VERSION__;

export function getVersion(): string {
  return APP_VERSION;
}

export function versioned(url: string): string {
  return `${url}${url.includes('?') ? '&' : '?'}v=${encodeURIComponent(APP_VERSION)}`;
}
