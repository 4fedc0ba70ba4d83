// Game path normalisation, shared by every piece of the page that handles a
// file path it did not make itself (picked folders, archives, host listings,
// mod manifests). A normalised path is relative, uses "/" and has no empty,
// "." or ".." segment; its lookup key is the normalised path lower-cased for
// the locale "en-US" (the full Unicode mapping), which is how two names are
// compared everywhere, in the page and in the engine alike.

export class GamePathError extends Error {
  override name = 'GamePathError';
}

const DRIVE_PREFIX = /^[A-Za-z]:/;

export function normalizeGamePath(path: string): string {
  const slashed = path.replace(/\\/g, '/');
  if (slashed.startsWith('/') || DRIVE_PREFIX.test(slashed)) {
    throw new GamePathError(`Absolute game path is not allowed: "${path}"`);
  }
  const segments: string[] = [];
  for (const segment of slashed.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..' || segment.includes('\0') || segment.includes(':')) {
      throw new GamePathError(`Unsafe game path: "${path}"`);
    }
    segments.push(segment);
  }
  if (segments.length === 0) throw new GamePathError(`Empty game path: "${path}"`);
  return segments.join('/');
}

// The lower-case form of a name, not normalised: "ÄRT.INI" is "ärt.ini",
// "ΟΔΟΣ" is "οδος", "ß" stays "ß". The engine lower-cases names the same way.
export function lookupKey(name: string): string {
  return name.toLocaleLowerCase('en-US');
}

export function gamePathKey(path: string): string {
  return lookupKey(normalizeGamePath(path));
}
