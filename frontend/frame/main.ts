// Entry module of the page: the page boot. It draws the splash, waits for the
// game's root element, sets up the shell record and power hints, and runs
// Application.main. window.__KESTRUM_PAGE__ lets a driver (and a person in
// the inspector) see how far the boot got: `ready` resolves once it has got
// as far as it can.
import { Application, type BootState } from './application';
import { log, logJournal, type LogRecord } from './log';
import { nativeShell } from './native_shell';
import { Splash, splashImageForContent } from './splash';
import { ProgressOverlay } from './gameres_import/progress_overlay';
import { seedCandidateMounts, seedFromHost } from './gameres_import/seed';
import { runGameResourcePhase } from './gameres_import/phase';
import type { StorageDirectoryHandle } from './storage/handles';
import { startDeveloperRoutes } from '../view/dev/map_view_route';

export interface PageInfo {
  engineVersion?: string;
  productName?: string;
  state: BootState | 'glsl-test' | 'failed' | 'reloading';
  locale?: string;
  // The mounted game's archives in mount order ("content-ready").
  archives?: string[];
}

declare global {
  interface Window {
    __KESTRUM_PAGE__?: {
      ready: Promise<PageInfo>;
      readonly state: PageInfo['state'];
      log(): LogRecord[];
      application?: Application;
    };
  }
}

// How long the boot waits for #velmar-root before letting Application.main
// report it missing.
const ROOT_RETRY_MS = 100;
const ROOT_WAIT_LIMIT_MS = 3000;

let state: PageInfo['state'] = 'starting';

function documentReady(): Promise<void> {
  if (document.readyState !== 'loading') return Promise.resolve();
  return new Promise((resolve) => document.addEventListener('DOMContentLoaded', () => resolve(), { once: true }));
}

async function waitForGameRoot(): Promise<void> {
  const started = Date.now();
  while (!document.getElementById('velmar-root') && Date.now() - started < ROOT_WAIT_LIMIT_MS) {
    await new Promise((resolve) => setTimeout(resolve, ROOT_RETRY_MS));
  }
}

function showGlslTestMode(root: HTMLElement): void {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'glsl-return';
  button.textContent = 'Return to Normal Mode';
  button.addEventListener('click', () => {
    location.href = location.origin + location.pathname;
  });
  root.replaceChildren(button);
}

async function boot(): Promise<PageInfo> {
  const params = new URL(location.href).searchParams;
  let root = document.getElementById('root');
  if (!root) {
    root = document.createElement('div');
    root.id = 'root';
    document.body.prepend(root);
  }
  if (params.get('test') === 'glsl') {
    showGlslTestMode(root);
    return { state: (state = 'glsl-test') };
  }
  const splash = new Splash(document, root);

  await documentReady();
  await waitForGameRoot();
  if (params.get('platform') === 'android') document.body.classList.add('ra2-android-shell');
  splash.setBackground(splashImageForContent(params.get('content')));
  splash.setText('Initializing...');

  const shell = nativeShell();
  shell.shellRecord();
  shell.installPowerHints();
  shell.notifyPlatformReady();

  // The host's store is mirrored into page storage before anything reads it;
  // a fresh copy reloads the page once, and this page goes no further.
  const mounts = seedCandidateMounts({
    desktopHost: shell.isDesktopHost(),
    nativeShell: shell.isNativeShell(),
    gameResBaseUrl: shell.gameResBaseUrl(),
  });
  if (mounts.length > 0) {
    const overlay = new ProgressOverlay(document);
    try {
      const seeded = await seedFromHost(
        {
          fetch: (url, init) => fetch(url, init),
          storageRoot: async () =>
            navigator.storage?.getDirectory
              ? ((await navigator.storage.getDirectory()) as unknown as StorageDirectoryHandle)
              : undefined,
          localStorage: window.localStorage,
          sessionStorage: window.sessionStorage,
          ...(globalThis.crypto?.subtle
            ? { sha256: (bytes: Uint8Array) => crypto.subtle.digest('SHA-256', bytes as BufferSource) }
            : {}),
          progress: (text) => overlay.show(text),
          progressDone: () => overlay.remove(),
          reload: () => location.reload(),
        },
        mounts,
      );
      if (seeded.kind === 'seeded' && seeded.reloading) return { state: (state = 'reloading') };
    } catch (error) {
      log.error('[nativeShell] Seeding game resources from the host failed:', error);
      splash.showState(
        'failed',
        'Game files could not be prepared',
        error instanceof Error ? error.message : String(error),
      );
      return { state: (state = 'failed') };
    }
  }

  const pageInfo = (): PageInfo => {
    const info: PageInfo = { state, locale: app.locale };
    if (app.engine) {
      info.engineVersion = app.engine.engineVersion();
      info.productName = app.engine.productName();
    }
    if (state === 'content-ready') info.archives = [...app.mountedArchives];
    return info;
  };
  const app: Application = new Application({
    win: window,
    doc: document,
    shell,
    splash,
    hooks: {
      gameResourcePhase: (application, saved) =>
        runGameResourcePhase(application, saved, {
          win: window,
          doc: document,
          shell,
          splash,
          profile: application.content.profile,
          ...(application.content.id?.startsWith('mod:') ? { selectedMod: application.content.id.slice(4) } : {}),
        }),
    },
    onStateChange: (next) => {
      state = next;
      // Waiting for the user is as far as the boot can go on its own: `ready`
      // resolves there, and the next stop gets a new `ready`.
      if (next === 'game-files-needed') settle(withVersionLabel(pageInfo()));
      else if (next === 'starting') restart();
    },
  });
  if (window.__KESTRUM_PAGE__) window.__KESTRUM_PAGE__.application = app;
  try {
    state = await app.main();
    // No menus yet: the developer routes (the map view) are what a booted page offers.
    if (state === 'content-ready') startDeveloperRoutes(app);
  } catch (error) {
    log.error('Error running Application.main():', error);
    state = 'failed';
  }
  return withVersionLabel(pageInfo());
}

// The label appears at the boot's first stop (the dialog may hold the boot
// there for as long as the user takes).
function withVersionLabel(info: PageInfo): PageInfo {
  if (info.productName && info.engineVersion && !document.getElementById('kestrum-version')) {
    showVersionLabel(info.productName, info.engineVersion);
  }
  return info;
}

// `ready` is the boot's next stop: it resolves when the boot has gone as far
// as it can, and is replaced when the boot moves on (after the user chose
// game files, for instance).
let settle: (info: PageInfo) => void = () => undefined;
let ready: Promise<PageInfo>;
function restart(): void {
  ready = new Promise((resolve) => {
    settle = resolve;
  });
}

// A quiet corner label naming the running engine, so a screenshot or a bug
// report always says which build it came from.
function showVersionLabel(product: string, version: string): void {
  const label = document.createElement('div');
  label.id = 'kestrum-version';
  label.textContent = `${product} ${version}`;
  label.setAttribute('data-engine-version', version);
  document.body.append(label);
}

restart();
window.__KESTRUM_PAGE__ = {
  get ready() {
    return ready;
  },
  get state() {
    return state;
  },
  log: logJournal,
};
void boot().then(
  (info) => settle(info),
  (error) => {
    log.error('Error running the page boot:', error);
    state = 'failed';
    settle({ state });
  },
);
