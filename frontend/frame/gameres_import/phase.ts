// The game-resource phase of the page's boot: `GameRes` with the page's own
// storage, dialog, importer, engine and message boxes.
import type { Application, GameResourceOutcome } from '../application';
import type { GameResConfig } from './game_res_config';
import { importErrorText } from './import_errors';
import { loadErrorText } from '../load_errors';
import { log } from '../log';
import type { NativeShell } from '../native_shell';
import { pickFolder, pickWithHiddenInput, type PickerWindow } from '../pickers';
import { showPageMessageBox, type Splash } from '../splash';
import { browserEnvironment, openPageStorage } from '../storage';
import { ACTIVE_CONTENT_KEY } from '../storage/local_prefs';
import { ReactGameResBox, type GameResBoxActions } from './dialog/game_res_box';
import { createFfmpegConverter } from './ffmpeg_converter';
import { GameRes } from './game_res';
import { GameResImporter } from './importer';
import { loadGameResources } from './load_resources';
import { contentProfile } from './profiles';
import { ProgressOverlay } from './progress_overlay';
import { pageSplashRenderer } from './splash_image';
import { interfaceImages } from './interface_images';

// The archive picker's file types.
export const GAME_ARCHIVE_ACCEPT = '.zip,.7z,.rar,.tar,.gz,.tgz,.bz2,.tbz2,.xz,.exe,.mix';

export interface PhaseDependencies {
  win: Window;
  doc: Document;
  shell: NativeShell;
  splash: Splash;
  profile: string;
  selectedMod?: string;
}

function waitForBox(doc: Document, text: string, fatal: boolean, buttonText: string): Promise<void> {
  return new Promise((resolve) => {
    const box = showPageMessageBox(doc, text, {
      fatal,
      buttonText,
      onDismiss: () => {
        box.remove();
        resolve();
      },
    });
  });
}

async function download(
  url: string,
  onProgress: (loaded: number, total: number | undefined) => void,
): Promise<Uint8Array> {
  const response = await fetch(url);
  if (!response.ok || !response.body) throw new Error(`Failed to fetch ${url} (${response.status})`);
  const total = Number(response.headers.get('content-length')) || undefined;
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let loaded = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    loaded += value.byteLength;
    onProgress(loaded, total);
  }
  const bytes = new Uint8Array(loaded);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return bytes;
}

export async function runGameResourcePhase(
  app: Application,
  saved: GameResConfig | undefined,
  deps: PhaseDependencies,
): Promise<GameResourceOutcome> {
  const { win, doc, shell, splash } = deps;
  const engine = app.engine;
  const strings = app.strings;
  if (!engine || !strings) throw new Error('The game-resource phase needs the engine and the texts');
  const profile = contentProfile(deps.profile);
  const texts = { get: (key: string, ...args: Array<string | number>) => strings.get(key, ...args) };
  const ok = strings.get('GUI:Ok');
  const overlay = new ProgressOverlay(doc);

  const actions: GameResBoxActions = {
    selectFolder: async () => {
      if (shell.hasNativeGamePicker()) {
        overlay.show(strings.get('ts:gameres_import_scanning'));
        try {
          const imported = await shell.pickAndImportGameDirectory((progress) => {
            const p = progress as
              { copiedBytes?: number; totalBytes?: number; copiedFiles?: number; totalFiles?: number } | undefined;
            const mib = (bytes: number | undefined) => ((bytes ?? 0) / 1048576).toFixed(1);
            overlay.show(
              p?.totalBytes
                ? strings.get(
                    'ts:gameres_import_progress',
                    mib(p.copiedBytes),
                    mib(p.totalBytes),
                    p.copiedFiles ?? 0,
                    p.totalFiles ?? 0,
                  )
                : strings.get('ts:gameres_import_progress_unknown', mib(p?.copiedBytes), p?.copiedFiles ?? 0),
            );
          });
          if (!imported) {
            overlay.remove();
            return undefined;
          }
          // The next boot seeds the new files; the content choice starts over.
          win.localStorage.removeItem(ACTIVE_CONTENT_KEY);
          win.location.reload();
          return 'handled';
        } catch (error) {
          overlay.remove();
          const message =
            error instanceof Error && error.message ? error.message : strings.get('ts:gameres_import_failed_default');
          await waitForBox(doc, message, false, ok);
          return 'handled';
        }
      }
      const source = await pickFolder();
      return source ? { kind: 'source', source } : undefined;
    },
    selectArchive: async () => {
      const [file] = await pickWithHiddenInput(win as unknown as PickerWindow, {
        multiple: false,
        accept: GAME_ARCHIVE_ACCEPT,
      });
      return file ? { kind: 'file', file } : undefined;
    },
    alert: (text) => void waitForBox(doc, text, false, ok),
  };

  const box = new ReactGameResBox(doc, texts, actions, win.location.protocol);
  let converter: ReturnType<typeof createFfmpegConverter> | undefined;
  const importer = new GameResImporter({
    texts,
    profile: profile.id,
    engine: profile.engine,
    mix: { readMixEntries: (archive, names) => engine.readMixEntries(archive, names) },
    converter: () => (converter ??= createFfmpegConverter()),
    renderSplash: pageSplashRenderer(engine, doc),
    download: (url, onProgress) => {
      let target = url;
      try {
        const proxy = app.config.corsProxyFor(new URL(url).hostname);
        if (proxy) target = proxy + encodeURIComponent(url);
      } catch {
        // the dialog only answers URLs that parse
      }
      return download(target, onProgress);
    },
  });

  const gameRes = new GameRes({
    desktopHost: shell.isDesktopHost(),
    nativeShell: shell.isNativeShell(),
    profile,
    config: app.config,
    ...(deps.selectedMod ? { selectedMod: deps.selectedMod } : {}),
    openStorage: async () =>
      (await openPageStorage(browserEnvironment(), (key, path) => splash.setText(strings.get(key, path)))).dir,
    fetch: (url, init) => win.fetch(url, init),
    box: {
      promptForGameRes: (url, closable) => {
        app.showGameFilesNeeded();
        app.announce('game-files-needed');
        return box.promptForGameRes(url, closable).finally(() => app.announce('starting'));
      },
    },
    importer,
    load: (storage, options) =>
      loadGameResources({
        engine: {
          mountGameFromPageStorage: (dir, id, files) => engine.mountGameFromPageStorage(dir, id, files),
          crc32Continue: (crc, chunk) => engine.crc32Continue(crc, chunk),
        },
        storage,
        profile,
        fetch: (url, init) => win.fetch(url, init),
        nativeShell: shell.isNativeShell(),
        lenientChecksums: options.lenientChecksums,
        root: doc.documentElement,
        interfaceImages: () => interfaceImages({ engine, readFiles: (names) => engine.readMountedFiles(names) }),
      }),
    progress: (text) => splash.setText(text),
    progressDone: () => undefined,
    setSplashBackground: (url) => splash.setBackground(url),
    makeSplash: async () => {
      const [shp, pal] = engine.readMountedFiles(['glsl.shp', 'gls.pal']);
      return shp && pal ? (pageSplashRenderer(engine, doc)(shp, pal) as Promise<Blob>) : undefined;
    },
    randomId: () =>
      typeof globalThis.crypto?.randomUUID === 'function'
        ? crypto.randomUUID()
        : `${Date.now()}-${Math.random().toString(36).slice(2)}`,
  });

  try {
    const outcome = await gameRes.init(
      saved,
      async (error) => {
        const message = loadErrorText(error, strings);
        if (!message.explained) log.error('[GameRes] Loading the game files failed:', error);
        await waitForBox(doc, message.text, message.fatal, ok);
      },
      async (error) => {
        const message = importErrorText(error, strings);
        if (!message.explained) log.error('[GameRes] Importing the game files failed:', error);
        await waitForBox(doc, message.text, false, ok);
      },
    );
    return { ready: true, ...(outcome.config ? { source: outcome.config } : {}), archives: outcome.resources.archives };
  } finally {
    if (converter) void converter.then((c) => c.terminate()).catch(() => undefined);
  }
}
