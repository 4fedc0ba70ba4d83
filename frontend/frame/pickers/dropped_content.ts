// Folders and archives dropped on the page. The desktop web view offers no
// file-system handles on a drop, only the older entries API
// (`webkitGetAsEntry`), which every browser we run in has as well.
//
// A drop is accepted only when every dragged item is a file or a folder;
// the first item is the answer: a folder becomes a content source of kind
// "directory" named after it, with paths relative to it (like the folder
// picker); a file becomes a source of kind "archives" holding that one file,
// still packed (the mods screen unpacks it, the game import reads it).
//
// The items of a drop can be read only while its event is being handled:
// `droppedContent` takes the entries at once and walks them afterwards.
import type { ContentSource } from '../content_source';
import { pickedFilesSource, type PickedFile } from './picked_source';

export interface DroppedEntry {
  readonly isFile: boolean;
  readonly isDirectory: boolean;
  readonly name: string;
}

interface DroppedFileEntry extends DroppedEntry {
  file(success: (file: File) => void, failure?: (error: unknown) => void): void;
}

interface DroppedDirectoryEntry extends DroppedEntry {
  createReader(): {
    readEntries(success: (entries: DroppedEntry[]) => void, failure?: (error: unknown) => void): void;
  };
}

export interface DroppedItem {
  readonly kind: string;
  webkitGetAsEntry?(): DroppedEntry | null;
}

// What a drop event's DataTransfer gives us.
export interface DropTransfer {
  readonly items: ArrayLike<DroppedItem>;
}

function isFileEntry(entry: DroppedEntry): entry is DroppedFileEntry {
  return entry.isFile;
}

function isDirectoryEntry(entry: DroppedEntry): entry is DroppedDirectoryEntry {
  return entry.isDirectory;
}

function fileOf(entry: DroppedFileEntry): Promise<File> {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// A directory reader answers in batches (Chromium: 100 entries at a time)
// and with an empty batch at the end.
async function childrenOf(entry: DroppedDirectoryEntry): Promise<DroppedEntry[]> {
  const reader = entry.createReader();
  const children: DroppedEntry[] = [];
  for (;;) {
    const batch = await new Promise<DroppedEntry[]>((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return children;
    children.push(...batch);
  }
}

async function walk(dir: DroppedDirectoryEntry, prefix: string, out: PickedFile[]): Promise<void> {
  for (const child of await childrenOf(dir)) {
    const path = prefix ? `${prefix}/${child.name}` : child.name;
    if (isFileEntry(child)) out.push({ path, file: await fileOf(child) });
    else if (isDirectoryEntry(child)) await walk(child, path, out);
  }
}

// The dragged entries, or nothing when an item is not a file or folder (a
// dragged link or text). Call it while the drop event is being handled.
export function droppedEntries(transfer: DropTransfer | null | undefined): DroppedEntry[] | undefined {
  const items = Array.from(transfer?.items ?? []);
  if (items.length === 0) return undefined;
  const entries: DroppedEntry[] = [];
  for (const item of items) {
    const entry = item.kind === 'file' ? item.webkitGetAsEntry?.() : null;
    if (!entry || !(entry.isFile || entry.isDirectory)) return undefined;
    entries.push(entry);
  }
  return entries;
}

// The content source of a drop, or nothing when the drop is not accepted.
export function droppedContent(transfer: DropTransfer | null | undefined): Promise<ContentSource | undefined> {
  const first = droppedEntries(transfer)?.[0];
  return first ? sourceOfEntry(first) : Promise.resolve(undefined);
}

export async function sourceOfEntry(entry: DroppedEntry): Promise<ContentSource> {
  if (isDirectoryEntry(entry)) {
    const picked: PickedFile[] = [];
    await walk(entry, '', picked);
    if (picked.length === 0) throw new Error('The selected folder contains no readable files');
    return pickedFilesSource('directory', entry.name, picked);
  }
  const file = await fileOf(entry as DroppedFileEntry);
  return pickedFilesSource('archives', file.name, [{ path: file.name, file }]);
}
