// The iOS shell's side of nativeShell: its message handler "ra2Native".
import { importGameDirectoryInShell } from './mobile';
import type { IosMessageHandler, ShellWindow } from './types';

export function importGameDirectoryOnIos(
  win: ShellWindow,
  handler: IosMessageHandler,
  onProgress?: (progress: unknown) => void,
): Promise<boolean> {
  return importGameDirectoryInShell(win, () => void handler.postMessage({ action: 'pickGameDirectory' }), onProgress);
}
