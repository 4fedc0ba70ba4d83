import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  Application,
  GameResSourceType,
  RESOLUTION_CHANGE_EVENT,
  type ApplicationHooks,
  type GameResConfig,
} from '../../../frontend/frame/application';
import { NativeShell } from '../../../frontend/frame/native_shell';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';
import type { Splash } from '../../../frontend/frame/splash';
import { nodeEngineModule, productVersion, repoRoot } from './engine_node';
import { fakeHost, fakeWindow } from './fakes';

const staticDir = join(repoRoot, 'frontend', 'static');
const served: Record<string, string> = {
  [`/config.ini?v=${productVersion}`]: readFileSync(join(staticDir, 'config.ini'), 'utf8'),
  [`/res/locale/en-US.json?v=${productVersion}`]: readFileSync(join(staticDir, 'res', 'locale', 'en-US.json'), 'utf8'),
};
const english = JSON.parse(served[`/res/locale/en-US.json?v=${productVersion}`]!) as Record<string, string>;

const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');

class PageWindow extends EventTarget {
  innerWidth = 1280;
  innerHeight = 720;
  screen = { width: 1920, height: 1080 };
  location = { href: 'kestrum://localhost/index.html', hash: '', reload: () => undefined };
  readonly store = new Map<string, string>();
  localStorage = {
    getItem: (key: string) => this.store.get(key) ?? null,
    setItem: (key: string, value: string) => void this.store.set(key, value),
    removeItem: (key: string) => void this.store.delete(key),
  };
  matchMedia = () => ({ matches: false });
  getComputedStyle = () => ({ paddingLeft: '0px', paddingRight: '0px', paddingTop: '0px', paddingBottom: '0px' });
}

class PageDocument extends EventTarget {
  readonly root = { style: {} as Record<string, string>, dataset: {} as Record<string, string> };
  documentElement = { lang: '' };
  body = { append: () => undefined };
  getElementById(id: string) {
    return id === 'velmar-root' ? this.root : null;
  }
}

function boot(hooks?: ApplicationHooks) {
  const win = new PageWindow();
  const doc = new PageDocument();
  const steps: string[] = [];
  const splash = {
    setText: (text: string) => void steps.push(`text ${text}`),
    setNotice: (lines: string[], disclaimer: string) => void steps.push(`notice ${lines.join(' / ')} | ${disclaimer}`),
    setBackground: (url: string) => void steps.push(`background ${url}`),
    showState: (state: string, heading: string) => void steps.push(`state ${state}: ${heading}`),
    clear: () => void steps.push('clear'),
  };
  const shell = new NativeShell(fakeWindow(win.location.href, { __KESTRUM_HOST__: fakeHost({}).bridge }));
  const app = new Application({
    win: win as unknown as Window,
    doc: doc as unknown as Document,
    shell,
    splash: splash as unknown as Splash,
    fetch: async (url) => (url in served ? new Response(served[url]) : new Response('not found', { status: 404 })),
    loadEngine: async () => nodeEngineModule(),
    ...(hooks ? { hooks } : {}),
  });
  return { app, win, doc, steps };
}

test('Application.main runs the boot in order and stops where game files are needed', async () => {
  clearLogJournal();
  const { app, doc, steps } = boot();
  assert.equal(await app.main(), 'game-files-needed');
  assert.deepEqual(steps, [
    'text Initializing...',
    'text Loading translations...',
    `text ${english['GUI:LoadingEx']}`,
    `notice ${english.TXT_COPYRIGHT} / ${english['GUI:WWBrand']} | ${english['ts:disclaimer']}`,
    'background /res/img/ra2-loading.png',
    `state game-files-needed: ${english['ts:gameres_required']}`,
  ]);
  assert.ok(logJournal().some((r) => r.message.startsWith('[Application] Configuration: {"loaded":true')));
  assert.equal(doc.documentElement.lang, 'en-US');
  // The desktop host draws the configured 1024 x 768 into its 1280 x 720 window.
  assert.equal(doc.root.style.width, '1024px');
  app.destroy();
});

test('a change of the resolution option resizes the viewport', async () => {
  const { app, win, doc } = boot();
  await app.main();
  assert.equal(doc.root.style.width, '1024px');
  // Stored by the settings screen, then announced.
  win.store.set('_r_opts_v3', `12,1,${b64('High,High,1280x720,60,1')},1,0,1,1,1,111110`);
  win.dispatchEvent(new Event(RESOLUTION_CHANGE_EVENT));
  assert.deepEqual([doc.root.style.width, doc.root.style.height], ['1280px', '720px']);
  // Or handed over with the event; null is fit-to-window.
  win.dispatchEvent(new CustomEvent(RESOLUTION_CHANGE_EVENT, { detail: { resolution: { width: 1600, height: 900 } } }));
  assert.deepEqual([doc.root.style.width, doc.root.style.height], ['1600px', '900px']);
  win.dispatchEvent(new CustomEvent(RESOLUTION_CHANGE_EVENT, { detail: { resolution: null } }));
  assert.equal(doc.root.style.width, '1024px');
  app.destroy();
  win.dispatchEvent(new CustomEvent(RESOLUTION_CHANGE_EVENT, { detail: { resolution: { width: 1600, height: 900 } } }));
  assert.equal(doc.root.style.width, '1024px');
});

test('the game-resource phase gets the saved source and its choice is kept', async () => {
  const given: Array<GameResConfig | undefined> = [];
  const started: string[] = [];
  const hooks = (choice: GameResConfig): ApplicationHooks => ({
    gameResourcePhase: async (_app, saved) => {
      given.push(saved);
      return { ready: true, source: choice };
    },
    registerRoutes: (router) => router.register('/', () => ({ start: () => void started.push('menus') })),
  });
  const local = boot(hooks({ source: GameResSourceType.Archive }));
  local.win.store.set('_r_gameRes', '2');
  assert.equal(await local.app.main(), 'ready');
  assert.deepEqual(given, [{ source: GameResSourceType.Local }]);
  assert.equal(local.win.store.get('_r_gameRes'), '0');
  assert.deepEqual(started, ['menus']);
  assert.equal(local.steps.at(-1), 'clear');
  local.app.destroy();

  const download = boot(hooks({ source: GameResSourceType.Cdn }));
  download.win.store.set('_r_gameRes', '{"type":"local"}');
  assert.equal(await download.app.main(), 'ready');
  assert.equal(given[1], undefined);
  assert.equal(download.win.store.has('_r_gameRes'), false);
  download.app.destroy();
});
