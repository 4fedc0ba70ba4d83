// Game path normalisation, shared by every piece of the page that handles a
// file path it did not make itself (picked folders, archives, host listings,
// mod manifests). A normalised path is relative, uses "/" and has no empty,
// "." or ".." segment; its lookup key is the normalised path lower-cased with
// English rules, which is how two names are compared everywhere.

export class GamePathError extends Error {
  override name = 'GamePathError';
}

const DRIVE_PREFIX = /^[A-Za-z]:/;

export function normalizeGamePath(path: string): string {
  const slashed = path.replace(/\\/g, '/');
  if (slashed.startsWith('/') || DRIVE_PREFIX.test(slashed)) {
    throw new GamePathError(`Absolute game path is not allowed: ${JSON.stringify(path)}`);
  }
  const segments: string[] = [];
  for (const segment of slashed.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..' || segment.includes('\0') || segment.includes(':')) {
      throw new GamePathError(`Unsafe game path: ${JSON.stringify(path)}`);
    }
    segments.push(segment);
  }
  if (segments.length === 0) throw new GamePathError(`Empty game path: ${JSON.stringify(path)}`);
  return segments.join('/');
}

export function gamePathKey(path: string): string {
  return normalizeGamePath(path).toLocaleLowerCase('en-US');
}
