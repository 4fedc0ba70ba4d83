// Paths inside page storage are game paths: "/"-separated, relative, with no
// "..", NUL or ":" segment. Every storage operation normalises its path first
// and compares names through their lower-cased form (English rules).

export function normalizeStoragePath(path: string): string {
  const slashed = path.replace(/\\/g, '/');
  if (slashed.startsWith('/') || /^[A-Za-z]:/.test(slashed)) {
    throw new Error(`Absolute game path is not allowed: ${JSON.stringify(path)}`);
  }
  const segments = slashed.split('/').filter((s) => s !== '' && s !== '.');
  for (const segment of segments) {
    if (segment === '..' || segment.includes('\0') || segment.includes(':')) {
      throw new Error(`Unsafe game path: ${JSON.stringify(path)}`);
    }
  }
  if (segments.length === 0) throw new Error(`Empty game path: ${JSON.stringify(path)}`);
  return segments.join('/');
}

export function storageSegments(path: string): string[] {
  return normalizeStoragePath(path).split('/');
}

export function lookupKey(name: string): string {
  return name.toLocaleLowerCase('en-US');
}
