// The game-folder pick of the mobile shells. Both answer the same way: once,
// through a callback the page puts on the window, with {success, error};
// progress goes through a second callback. Android starts the pick through
// its bridge object, iOS through its message handler (ios.ts, android.ts).
import { errorText, type NativeAnswer, type ShellWindow } from './types';

export function importGameDirectoryInShell(
  win: ShellWindow,
  start: () => boolean | void,
  onProgress?: (progress: unknown) => void,
): Promise<boolean> {
  return new Promise<boolean>((resolve, reject) => {
    const clear = () => {
      delete win.__RA2_NATIVE_GAME_RES_CALLBACK__;
      delete win.__RA2_NATIVE_GAME_RES_PROGRESS__;
    };
    const answer = (result: NativeAnswer | undefined) => {
      clear();
      if (result?.success) resolve(true);
      else if (result?.error) reject(new Error(result.error));
      else resolve(false);
    };
    win.__RA2_NATIVE_GAME_RES_CALLBACK__ = answer;
    win.__RA2_NATIVE_GAME_RES_PROGRESS__ = (progress: unknown) => onProgress?.(progress);
    try {
      // A bridge that refuses to start counts as a cancel.
      if (start() === false) answer(undefined);
    } catch (error) {
      answer({ success: false, error: errorText(error) });
    }
  });
}
