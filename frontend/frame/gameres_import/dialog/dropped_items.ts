// What a drop on the dialog answers: accepted only when every dragged item is
// a file or a folder; the first item is the answer (a folder becomes a
// content source, a file stays a file).
import type { GameResAnswer } from '../game_res';
import { pickedFilesSource, type PickedFile } from '../../pickers/picked_source';

interface EntryLike {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  file?(success: (file: File) => void, failure: (error: unknown) => void): void;
  createReader?(): { readEntries(success: (entries: EntryLike[]) => void, failure: (error: unknown) => void): void };
}

function entryOf(item: DataTransferItem): EntryLike | null {
  const get = (item as DataTransferItem & { webkitGetAsEntry?: () => EntryLike | null }).webkitGetAsEntry;
  return typeof get === 'function' ? get.call(item) : null;
}

async function readFolder(entry: EntryLike, prefix: string, out: PickedFile[]): Promise<void> {
  const reader = entry.createReader!();
  for (;;) {
    const batch = await new Promise<EntryLike[]>((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return;
    for (const child of batch) {
      const path = prefix ? `${prefix}/${child.name}` : child.name;
      if (child.isDirectory) await readFolder(child, path, out);
      else out.push({ path, file: await new Promise<File>((resolve, reject) => child.file!(resolve, reject)) });
    }
  }
}

export function acceptsDrop(items: DataTransferItemList | undefined): boolean {
  if (!items || items.length === 0) return false;
  return Array.from(items).every((item) => item.kind === 'file');
}

// Entries must be taken while the drop event runs; reading may go on after.
export async function answerOfDrop(items: DataTransferItemList): Promise<GameResAnswer | undefined> {
  if (!acceptsDrop(items)) return undefined;
  const first = items[0]!;
  const entry = entryOf(first);
  const file = first.getAsFile();
  if (entry?.isDirectory) {
    const picked: PickedFile[] = [];
    await readFolder(entry, '', picked);
    return { kind: 'source', source: pickedFilesSource('directory', entry.name, picked) };
  }
  return file ? { kind: 'file', file } : undefined;
}
