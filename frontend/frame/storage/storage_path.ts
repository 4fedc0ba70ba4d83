// Paths inside page storage are game paths (game_path.ts): "/"-separated,
// relative, with no "..", NUL or ":" segment. Every storage operation
// normalises its path first and compares names through their lower-cased
// form (lookupKey, locale "en-US").
import { lookupKey, normalizeGamePath } from '../game_path';

export const normalizeStoragePath = normalizeGamePath;

export function storageSegments(path: string): string[] {
  return normalizeGamePath(path).split('/');
}

export { lookupKey };
