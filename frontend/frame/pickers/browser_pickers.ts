// The browser's pickers: the page's own open and directory pickers where it
// offers them, a hidden file input otherwise (the desktop web view has
// neither picker API; hidden inputs with `webkitdirectory` work there). Each
// returns a content source, or nothing when the user cancelled.
import type { ContentSource } from '../content_source';
import { pickedFilesSource, type PickedFile } from './picked_source';
import { unpackArchives, type UnpackOptions } from './unpack_archives';

export const ARCHIVE_ACCEPT =
  '.zip,.7z,.rar,application/zip,application/x-7z-compressed,application/vnd.rar,application/x-rar-compressed';

interface FileHandleLike {
  kind: 'file';
  name: string;
  getFile(): Promise<File>;
}

interface DirectoryHandleLike {
  kind: 'directory';
  name: string;
  values(): AsyncIterable<FileHandleLike | DirectoryHandleLike>;
}

// What the pickers need of the window; the real one in the page.
export interface PickerWindow {
  document: Document;
  addEventListener(type: 'focus', listener: () => void): void;
  removeEventListener(type: 'focus', listener: () => void): void;
  setTimeout(handler: () => void, ms: number): unknown;
  showOpenFilePicker?(options: { multiple?: boolean }): Promise<FileHandleLike[]>;
  showDirectoryPicker?(options?: unknown): Promise<DirectoryHandleLike>;
}

function isAbort(error: unknown): boolean {
  return error instanceof Error && error.name === 'AbortError';
}

function pageWindow(): PickerWindow {
  return globalThis as unknown as PickerWindow;
}

// A hidden file input, clicked once. It settles once: with the chosen files,
// or with none on its cancel event or when the window gets the focus back
// without a choice.
export function pickWithHiddenInput(
  win: PickerWindow,
  attributes: { multiple: boolean; accept?: string; directory?: boolean },
): Promise<File[]> {
  return new Promise<File[]>((resolve) => {
    const doc = win.document;
    const input = doc.createElement('input');
    input.type = 'file';
    input.multiple = attributes.multiple;
    if (attributes.accept) input.accept = attributes.accept;
    if (attributes.directory) {
      input.setAttribute('webkitdirectory', '');
      input.setAttribute('directory', '');
    }
    input.style.display = 'none';
    let settled = false;
    const settle = (files: File[]) => {
      if (settled) return;
      settled = true;
      win.removeEventListener('focus', onFocus);
      input.remove();
      resolve(files);
    };
    const onFocus = () => {
      win.setTimeout(() => {
        if (!input.files || input.files.length === 0) settle([]);
      }, 0);
    };
    input.addEventListener('change', () => settle([...(input.files ?? [])]));
    input.addEventListener('cancel', () => settle([]));
    win.addEventListener('focus', onFocus);
    doc.body.append(input);
    input.click();
  });
}

// Picks archives and unpacks them in the page; nothing when cancelled.
export async function pickArchives(
  options: { multiple?: boolean; onProgress?: (text: string) => void; unpack?: UnpackOptions; win?: PickerWindow } = {},
): Promise<ContentSource | undefined> {
  const win = options.win ?? pageWindow();
  const multiple = options.multiple ?? true;
  let files: File[];
  if (typeof win.showOpenFilePicker === 'function') {
    try {
      const handles = await win.showOpenFilePicker({ multiple });
      files = await Promise.all(handles.map((h) => h.getFile()));
    } catch (error) {
      if (isAbort(error)) return undefined;
      throw error;
    }
  } else {
    files = await pickWithHiddenInput(win, { multiple, accept: ARCHIVE_ACCEPT });
  }
  if (files.length === 0) return undefined;
  const name = files.length === 1 ? files[0]!.name : 'imported-content';
  const picked = pickedFilesSource(
    'archives',
    name,
    files.map((file) => ({ path: file.name, file })),
  );
  return unpackArchives(picked, options.onProgress, options.unpack);
}

async function walkDirectory(dir: DirectoryHandleLike, prefix: string, out: PickedFile[]): Promise<void> {
  for await (const entry of dir.values()) {
    const path = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.kind === 'file') out.push({ path, file: await entry.getFile() });
    else await walkDirectory(entry, path, out);
  }
}

// The paths of files from a folder input, relative to the chosen folder: the
// first path's first segment is the top folder and is removed from every
// path under it.
export function folderInputFiles(files: readonly File[]): { name: string; picked: PickedFile[] } {
  const paths = files.map((file) => (file as File & { webkitRelativePath?: string }).webkitRelativePath || file.name);
  const first = paths[0] ?? '';
  const top = first.includes('/') ? first.slice(0, first.indexOf('/')) : '';
  const picked = files.map((file, i) => {
    const path = paths[i]!;
    return { path: top && path.startsWith(`${top}/`) ? path.slice(top.length + 1) : path, file };
  });
  const name = top || (files.length === 1 ? files[0]!.name : 'imported-content');
  return { name, picked };
}

// Picks a folder; nothing when cancelled.
export async function pickFolder(options: { win?: PickerWindow } = {}): Promise<ContentSource | undefined> {
  const win = options.win ?? pageWindow();
  if (typeof win.showDirectoryPicker === 'function') {
    let dir: DirectoryHandleLike;
    try {
      dir = await win.showDirectoryPicker();
    } catch (error) {
      if (isAbort(error)) return undefined;
      throw error;
    }
    const picked: PickedFile[] = [];
    await walkDirectory(dir, '', picked);
    if (picked.length === 0) throw new Error('The selected folder contains no readable files');
    return pickedFilesSource('directory', dir.name, picked);
  }
  const files = await pickWithHiddenInput(win, { multiple: false, directory: true });
  if (files.length === 0) return undefined;
  const { name, picked } = folderInputFiles(files);
  return pickedFilesSource('directory', name, picked);
}
