// The reader's technical listing ("l -slt") of one archive, parsed and
// checked: every entry's path safe, no two entries with one key, no entry
// below a file, at least one file. The declared sizes bound what extraction
// may write.
import { lookupKey, normalizeGamePath } from '../game_path';
import { InvalidArchiveError } from './errors';

export interface ListedEntry {
  rawPath: string;
  path: string; // normalised
  key: string;
  folder: boolean;
  size: number; // declared unpacked bytes; 0 when not given
}

export interface ArchiveListing {
  type: string;
  entries: ListedEntry[]; // by key, then raw path
  files: ListedEntry[];
  folders: ListedEntry[];
  declaredBytes: number;
}

const SUPPORTED_TYPE = /^(|zip|7z|rar\d*)$/i;
// U+0000 to U+001F and U+007F.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

function valueOf(line: string, name: string): string | undefined {
  return line.startsWith(`${name} = `) ? line.slice(name.length + 3) : line === `${name} =` ? '' : undefined;
}

interface RawEntry {
  path: string;
  folder: boolean;
  size: number;
}

function isRootFolder(path: string): boolean {
  return path
    .replace(/\\/g, '/')
    .split('/')
    .every((segment) => segment === '' || segment === '.');
}

function compareEntries(a: { key: string; rawPath: string }, b: { key: string; rawPath: string }): number {
  if (a.key !== b.key) return a.key < b.key ? -1 : 1;
  return a.rawPath < b.rawPath ? -1 : a.rawPath > b.rawPath ? 1 : 0;
}

export function parseArchiveListing(lines: readonly string[], archive: string): ArchiveListing {
  const separator = lines.findIndex((line) => line.trim() === '----------');
  if (separator < 0) throw new InvalidArchiveError(`Archive "${archive}" has an invalid file listing`);
  let type = '';
  for (let i = 0; i < separator; i++) {
    const value = valueOf(lines[i]!, 'Type');
    if (value !== undefined) {
      type = value.trim();
      break;
    }
  }
  if (!SUPPORTED_TYPE.test(type)) throw new InvalidArchiveError(`Unsupported archive format in "${archive}"`);

  const raw: RawEntry[] = [];
  let current: RawEntry | undefined;
  for (const line of lines.slice(separator + 1)) {
    const path = valueOf(line, 'Path');
    if (path !== undefined) {
      current = { path, folder: false, size: 0 };
      raw.push(current);
      continue;
    }
    if (!current) continue;
    const folder = valueOf(line, 'Folder');
    if (folder !== undefined) current.folder = folder.trim() === '+';
    // 7z archives mark folders only in their attributes ("D" first).
    const attributes = valueOf(line, 'Attributes');
    if (attributes !== undefined && /^D/.test(attributes)) current.folder = true;
    const size = valueOf(line, 'Size');
    if (size !== undefined && /^\d+$/.test(size.trim())) current.size = Number(size.trim());
  }

  const entries: ListedEntry[] = [];
  for (const entry of raw) {
    if (entry.folder && isRootFolder(entry.path)) continue;
    let path: string;
    try {
      if (CONTROL.test(entry.path)) throw new Error('control character');
      path = normalizeGamePath(entry.path);
    } catch (cause) {
      throw new InvalidArchiveError(`Unsafe archive path "${entry.path}" in "${archive}"`, { cause });
    }
    entries.push({ rawPath: entry.path, path, key: lookupKey(path), folder: entry.folder, size: entry.size });
  }
  if (entries.length === 0) throw new InvalidArchiveError(`Archive "${archive}" contains no entries`);
  entries.sort(compareEntries);

  const fileKeys = new Set<string>();
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i]!;
    if (i > 0 && entries[i - 1]!.key === entry.key) {
      throw new InvalidArchiveError(`Archive "${archive}" contains duplicate normalized path "${entry.path}"`);
    }
    if (!entry.folder) fileKeys.add(entry.key);
  }
  for (const entry of entries) {
    const segments = entry.key.split('/');
    for (let n = 1; n < segments.length; n++) {
      if (fileKeys.has(segments.slice(0, n).join('/'))) {
        throw new InvalidArchiveError(`Archive "${archive}" contains a file/directory collision at "${entry.path}"`);
      }
    }
  }
  const files = entries.filter((e) => !e.folder);
  if (files.length === 0) throw new InvalidArchiveError(`Archive "${archive}" contains no readable files`);
  return {
    type,
    entries,
    files,
    folders: entries.filter((e) => e.folder),
    declaredBytes: files.reduce((sum, e) => sum + e.size, 0),
  };
}

// The common top folder of every listed file (and folder), if there is one:
// every file has at least two segments and all share the first.
export function commonTopFolder(listing: ArchiveListing): string | undefined {
  const first = listing.files[0]!.key.split('/');
  if (first.length < 2) return undefined;
  const top = first[0]!;
  const under = (key: string) => key.startsWith(`${top}/`);
  if (!listing.files.every((f) => f.key.split('/').length >= 2 && under(f.key))) return undefined;
  if (!listing.folders.every((f) => f.key === top || under(f.key))) return undefined;
  return top;
}

export function stripTopFolder(path: string, top: string | undefined): string {
  if (top === undefined) return path;
  return path.slice(path.indexOf('/') + 1);
}
