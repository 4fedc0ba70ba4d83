import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FullScreen, type FullScreenDocument, type FullScreenWindow } from '../../../frontend/frame/fullscreen';
import { NativeShell, type HostBridge } from '../../../frontend/frame/native_shell';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';
import { fakeWindow } from './fakes';

class Target {
  private readonly listeners = new Map<string, Set<(e: unknown) => void>>();
  addEventListener(type: string, l: (e: unknown) => void) {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(l);
  }
  removeEventListener(type: string, l: (e: unknown) => void) {
    this.listeners.get(type)?.delete(l);
  }
  dispatch(type: string, event: object) {
    for (const l of this.listeners.get(type) ?? []) l({ type, ...event });
  }
}

function pageWindow(width: number, height: number): FullScreenWindow & Target {
  return Object.assign(new Target(), { innerWidth: width, innerHeight: height, screen: { width: 1920, height: 1080 } });
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the desktop host window decides; Alt+F and F11 toggle it', async () => {
  let state = false;
  const sets: boolean[] = [];
  let resized: (() => void) | undefined;
  const bridge = {
    invoke: async () => null,
    dialog: { open: async () => null },
    window: {
      isFullscreen: async () => state,
      setFullscreen: async (value: boolean) => {
        sets.push(value);
        state = value;
      },
      onResized: (cb: () => void) => {
        resized = cb;
        return () => (resized = undefined);
      },
    },
  } satisfies HostBridge;
  const shell = new NativeShell(fakeWindow('kestrum://localhost/index.html', { __KESTRUM_HOST__: bridge }));
  const win = pageWindow(1920, 1080); // the page fills the screen, yet the host says windowed
  const fullScreen = new FullScreen(shell, win, undefined);
  const changes: boolean[] = [];
  fullScreen.onChange((s) => changes.push(s));
  await fullScreen.init();
  assert.equal(fullScreen.isFullScreen(), false);

  let prevented = 0;
  win.dispatch('keydown', { key: 'F11', preventDefault: () => prevented++ });
  await tick();
  assert.equal(fullScreen.isFullScreen(), true);
  win.dispatch('keydown', { key: 'f', altKey: true, preventDefault: () => prevented++ });
  await tick();
  assert.deepEqual(sets, [true, false]);
  assert.equal(prevented, 2);

  state = true; // the user maximised to full screen through the window manager
  resized?.();
  await tick();
  assert.equal(fullScreen.isFullScreen(), true);
  assert.deepEqual(changes, [false, true, false, true]); // the first is the state learned at start
  fullScreen.dispose();
  assert.equal(resized, undefined);
});

test('when the host cannot tell, the page size against the screen decides', async () => {
  clearLogJournal();
  const bridge = {
    invoke: async () => null,
    dialog: { open: async () => null },
    window: {
      isFullscreen: async () => Promise.reject(new Error('no window')),
      setFullscreen: async () => undefined,
      onResized: () => () => undefined,
    },
  } satisfies HostBridge;
  const shell = new NativeShell(fakeWindow('kestrum://localhost/index.html', { __KESTRUM_HOST__: bridge }));
  const win = pageWindow(1920, 1080);
  const fullScreen = new FullScreen(shell, win, undefined);
  await fullScreen.init();
  assert.equal(fullScreen.isFullScreen(), true);
  win.innerWidth = 1280;
  assert.equal(fullScreen.isFullScreen(), false);
  assert.ok(
    logJournal().some(
      (r) =>
        r.level === 'warn' &&
        r.message.startsWith("[nativeShell] The host window's full-screen state is not available"),
    ),
  );
});

test('a browser enters document full screen when F11 is released; a native shell is always full screen', async () => {
  const requests: string[] = [];
  const doc = Object.assign(new Target(), {
    fullscreenElement: null as unknown,
    documentElement: { requestFullscreen: async () => void requests.push('enter') },
  }) satisfies FullScreenDocument;
  const win = pageWindow(1280, 720);
  const browser = new FullScreen(new NativeShell(fakeWindow('https://play.example/')), win, doc);
  await browser.init();
  win.dispatch('keydown', { key: 'F11' });
  win.dispatch('keyup', { key: 'F11' });
  await tick();
  assert.deepEqual(requests, ['enter']);

  const native = new FullScreen(
    new NativeShell(fakeWindow('https://app.local/?shell&platform=android')),
    pageWindow(10, 10),
    doc,
  );
  assert.equal(native.isFullScreen(), true);
  assert.equal(native.isTogglable(), false);

  // A shell record inside the desktop host: the host window still decides.
  let hostState = false;
  const bridge = {
    invoke: async () => null,
    dialog: { open: async () => null },
    window: {
      isFullscreen: async () => hostState,
      setFullscreen: async (value: boolean) => void (hostState = value),
      onResized: () => () => undefined,
    },
  } satisfies HostBridge;
  const both = new NativeShell(
    fakeWindow('kestrum://localhost/index.html?shell&platform=android', { __KESTRUM_HOST__: bridge }),
  );
  assert.equal(both.isNativeShell(), true);
  const hosted = new FullScreen(both, pageWindow(10, 10), doc);
  await hosted.init();
  assert.equal(hosted.isTogglable(), true);
  assert.equal(hosted.isFullScreen(), false);
  await hosted.toggle();
  assert.equal(hostState, true);
  assert.equal(hosted.isFullScreen(), true);
});
