// Game path normalisation, shared by every piece of the page that handles a
// file path it did not make itself (picked folders, archives, host listings,
// mod manifests). A normalised path is relative, uses "/" and has no empty,
// "." or ".." segment; its lookup key is the normalised path lower-cased with
// English rules (A-Z only), which is how two names are compared everywhere,
// in the page and in the engine alike.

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

// English case folding: only A-Z change, exactly as the engine folds names.
export function lowerEnglish(text: string): string {
  return text.replace(/[A-Z]+/g, (run) => run.toLowerCase());
}

export function gamePathKey(path: string): string {
  return lowerEnglish(normalizeGamePath(path));
}
