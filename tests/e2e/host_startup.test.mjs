// The real host under Xvfb: start-up order, the page loading the engine
// module through the embedded table, the bridge, and the failure path.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, tempDir, appId, productVersion } from './lib/harness.mjs';

function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('the host starts, the page runs the engine module and reaches the bridge', async () => {
  const snapshot = join(tempDir(), 'window.png');
  const run = await runHost({
    snapshot,
    script: `
      const info = await window.__KESTRUM_PAGE__.ready;
      let unknown;
      try { await window.__KESTRUM_HOST__.invoke('no_such_command', {}); } catch (e) { unknown = e.message; }
      let mistyped;
      try { await window.__KESTRUM_HOST__.invoke('import_game_directory', { sourcePath: 7 }); } catch (e) { mistyped = e.message; }
      const wasm = await fetch('/kestrum_engine.wasm');
      return {
        ...info, title: document.title, url: location.href,
        hasRoot: !!document.getElementById('root'), hasVelmarRoot: !!document.getElementById('velmar-root'),
        unknown, mistyped, wasmType: wasm.headers.get('content-type'),
        label: document.getElementById('kestrum-version')?.textContent,
        size: [window.innerWidth, window.innerHeight],
      };`,
  });
  assert.equal(run.code, 0, run.stderr);
  const r = run.result;
  assert.equal(r.engineVersion, productVersion);
  assert.equal(r.productName, 'Kestrum');
  assert.equal(r.title, 'Kestrum');
  assert.equal(r.url, 'kestrum://localhost/index.html');
  assert.ok(r.hasRoot && r.hasVelmarRoot);
  assert.equal(r.unknown, 'Unknown host command: no_such_command');
  assert.match(r.mistyped, /^Invalid arguments for host command import_game_directory: sourcePath/);
  assert.equal(r.wasmType, 'application/wasm');
  assert.equal(r.label, `Kestrum ${productVersion}`); // the running engine's version is on screen
  assert.deepEqual(r.size, [1280, 720]);
  // The folders exist by the time the window is created.
  assert.match(run.stderr, /window created; app data folder exists: yes; mod store exists: yes/);
  assert.ok(statSync(join(run.appData, 'ra2-mod-imports')).isDirectory());
  assert.deepEqual(pngSize(snapshot), { width: 1280, height: 720 });
});

test('a start-up failure prints the message, exits with 101 and shows no window', async () => {
  const home = tempDir();
  writeFileSync(join(home, appId), 'a file where the app data folder should be');
  const run = await runHost({ dataHome: home, script: 'return 1;', timeout: 20 });
  assert.equal(run.code, 101);
  assert.match(run.stderr, /^error while running Kestrum desktop application: .*Not a directory/m);
  assert.doesNotMatch(run.stderr, /window created/);
  assert.equal(run.stdout, '');
});

test('the start-up hook creates a missing app data folder on first start', async () => {
  const home = join(tempDir(), 'not', 'yet', 'there');
  mkdirSync(join(home, '..'), { recursive: true });
  const run = await runHost({ dataHome: home, script: 'return location.pathname;' });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.result, '/index.html');
  assert.ok(existsSync(join(home, appId, 'ra2-mod-imports')));
});

test('the open picker answers from the stub, and the page cannot navigate away', async () => {
  const run = await runHost({
    env: { KESTRUM_E2E_PICK: JSON.stringify(['/tmp/one', '/tmp/two']) },
    script: `
      const host = window.__KESTRUM_HOST__;
      const single = await host.dialog.open({ directory: true, title: 'Pick' });
      const several = await host.dialog.open({ multiple: true, filters: [{ name: 'ZIP', extensions: ['zip'] }] });
      const fullscreen = await host.window.isFullscreen();
      location.href = 'http://127.0.0.1:9/elsewhere';
      await new Promise((r) => setTimeout(r, 700));
      return { single, several, fullscreen, url: location.href };`,
  });
  assert.equal(run.code, 0, run.stderr);
  assert.deepEqual(run.result, {
    single: '/tmp/one',
    several: ['/tmp/one', '/tmp/two'],
    fullscreen: false,
    url: 'kestrum://localhost/index.html',
  });
});

test('the picker stub: JSON null cancels, a bare path is that path', async () => {
  for (const [pick, expected] of [
    ['null', null],
    ['/tmp/a game folder', '/tmp/a game folder'],
  ]) {
    const run = await runHost({
      env: { KESTRUM_E2E_PICK: pick },
      script: `return await window.__KESTRUM_HOST__.dialog.open({ directory: true });`,
    });
    assert.equal(run.code, 0, run.stderr);
    assert.equal(run.result, expected, pick);
  }
});
