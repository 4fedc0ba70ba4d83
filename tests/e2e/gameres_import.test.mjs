// The game import in the real host: "Select folder..." in the dialog runs the
// host's folder import, the page reloads, the next boot seeds page storage
// from the host store (and reloads once), and the boot after that mounts the
// game. Later boots copy nothing; a new import refetches everything.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, tempDir, appId } from './lib/harness.mjs';
import { generatedGame, PAGE_HELPERS, snapshotPath } from './lib/game_import.mjs';

const MOUNTED = [
  'mem.archive',
  'theme.mix',
  'expandmd01.mix',
  'engine-resources',
  'language.mix',
  'ra2.mix',
  'cache.mix',
  'load.mix',
  'local.mix',
  'neutral.mix',
  'audio.mix',
  'conquer.mix',
  'generic.mix',
  'isogen.mix',
  'cameo.mix',
  'multi.mix',
  'audio.bag',
  'ares.bag',
];

function seededLine(log) {
  return log.find((line) => line.startsWith('info [nativeShell] Seeded '));
}

test('Select folder imports through the host, reloads, seeds page storage and mounts the game', async (t) => {
  const game = generatedGame();
  const home = tempDir();
  const snapshot = snapshotPath('host-dialog-en-US.png');

  // First boot: no store, the dialog without a close button; a snapshot of it.
  const dialog = await runHost({
    dataHome: home,
    snapshot,
    script: `${PAGE_HELPERS}
      const info = await settled();
      const box = await until(() => document.querySelector('.gameres-box'));
      return { info, title: box.querySelector('.kd-title').textContent, close: !!box.querySelector('.kd-close'),
               buttons: [...box.querySelectorAll('button')].map((b) => b.textContent) };`,
  });
  assert.equal(dialog.code, 0, dialog.stderr);
  assert.equal(dialog.result.info.state, 'game-files-needed');
  assert.equal(dialog.result.title, 'Locate your game files');
  assert.equal(dialog.result.close, false, 'the desktop host offers no way around the files');
  assert.deepEqual(dialog.result.buttons, ['Download', 'Select folder...', 'Select archive...']);
  t.diagnostic(`dialog snapshot: ${snapshot}`);

  // The folder import, its reload, the seed and its reload, then the mount.
  const imported = await runHost({
    dataHome: home,
    env: { KESTRUM_E2E_PICK: JSON.stringify(game) },
    script: `${PAGE_HELPERS}
      if (__kestrumLoad === 1) {
        await settled();
        (await until(() => document.querySelector('.gameres-browse-folder'))).click();
        await new Promise(() => {});
      }
      const info = await settled();
      const root = getComputedStyle(document.documentElement);
      const variables = ['--res-menu-logo', '--res-icons-24', '--res-dlg-bgn', '--res-mnbttn', '--res-cue-i', '--res-cce-i', '--res-cce-il', '--res-cce-ir']
        .filter((name) => /^url\\("(blob|data):/.test(root.getPropertyValue(name).trim()));
      return { load: __kestrumLoad, info, log: journal(), stored: await stored(), variables,
               splash: getComputedStyle(document.querySelector('.splash')).backgroundImage,
               saved: localStorage.getItem('_r_gameRes'), reloaded: sessionStorage.getItem('shellSeedReloaded') };`,
  });
  assert.equal(imported.code, 0, imported.stderr);
  const r = imported.result;
  assert.equal(r.load, 3, 'import reload, then the seed reload');
  assert.equal(r.info.state, 'content-ready');
  assert.deepEqual(r.info.archives, MOUNTED);
  assert.equal(r.saved, '2');
  assert.equal(r.reloaded, '1');
  assert.ok(
    r.log.includes('info [nativeShell] Game resources already seeded from gameres://localhost'),
    r.log.join('\n'),
  );
  const manifest = JSON.parse(readFileSync(join(home, appId, 'gameres', 'manifest.json'), 'utf8'));
  for (const file of manifest.files) assert.equal(r.stored[file.path], file.size, file.path);
  assert.ok(r.stored['.ra2-shell-seed-sentinel.json'] > 0);
  // The game's own splash picture, made from the mounted content and kept.
  assert.match(r.splash, /^url\("blob:/);
  assert.ok(r.stored['glsl.png'] > 0);
  assert.equal(r.variables.length, 8, r.variables.join(' '));

  // A second start: nothing copied, no reload.
  const again = await runHost({
    dataHome: home,
    snapshot: snapshotPath('host-content-ready.png'),
    script: `${PAGE_HELPERS} const info = await settled(); return { load: __kestrumLoad, info, log: journal() };`,
  });
  assert.equal(again.code, 0, again.stderr);
  assert.equal(again.result.load, 1);
  assert.equal(again.result.info.state, 'content-ready');
  assert.equal(seededLine(again.result.log), undefined);

  // A new import (new generation) without ares.bag: every file fetched again
  // (sizes unchanged), the vanished one deleted.
  rmSync(join(game, 'ares.bag'));
  const reimported = await runHost({
    dataHome: home,
    script: `${PAGE_HELPERS}
      if (__kestrumLoad === 1) {
        await settled();
        sessionStorage.removeItem('shellSeedReloaded');
        sessionStorage.setItem('before', JSON.stringify(await modified()));
        await new Promise((r) => setTimeout(r, 20));
        await window.__KESTRUM_HOST__.invoke('import_game_directory', { sourcePath: ${JSON.stringify(game)} });
        location.reload();
        await new Promise(() => {});
      }
      const info = await settled();
      return { load: __kestrumLoad, info, stored: await stored(), before: JSON.parse(sessionStorage.getItem('before')), after: await modified() };`,
  });
  assert.equal(reimported.code, 0, reimported.stderr);
  assert.equal(reimported.result.load, 3);
  assert.equal(reimported.result.info.state, 'content-ready');
  assert.equal(reimported.result.stored['ares.bag'], undefined);
  assert.ok(reimported.result.stored['ares.idx'] > 0);
  const { before, after } = reimported.result;
  for (const name of ['ra2.mix', 'language.mix', 'multi.mix', 'theme.mix', 'ares.idx']) {
    assert.ok(after[name] > before[name], `${name} was written again`);
  }
});

test('a store without ra2.mix is seeded, the saved source removed and the dialog shown', async () => {
  const home = tempDir();
  const store = join(home, appId, 'gameres');
  mkdirSync(store, { recursive: true });
  writeFileSync(join(store, 'language.mix'), 'lang');
  writeFileSync(join(store, 'multi.mix'), 'multi');
  writeFileSync(
    join(store, 'manifest.json'),
    JSON.stringify(
      {
        generation: 'import-1',
        files: [
          { path: 'language.mix', size: 4 },
          { path: 'multi.mix', size: 5 },
        ],
      },
      null,
      2,
    ),
  );
  const run = await runHost({
    dataHome: home,
    script: `${PAGE_HELPERS}
      if (__kestrumLoad === 1) {
        // Written before the seed ran in this page: the seed must remove it on the next load.
        localStorage.setItem('_r_gameRes', '2');
        sessionStorage.removeItem('shellSeedReloaded');
        await settled();
      }
      const info = await settled();
      await until(() => document.querySelector('.gameres-box'));
      return { load: __kestrumLoad, info, saved: localStorage.getItem('_r_gameRes'), stored: await stored(), log: journal() };`,
  });
  assert.equal(run.code, 0, run.stderr);
  const r = run.result;
  assert.equal(r.info.state, 'game-files-needed');
  assert.equal(r.saved, null);
  assert.equal(r.stored['language.mix'], 4);
  assert.equal(r.stored['multi.mix'], 5);
  assert.ok(
    r.log.some((line) => line.startsWith('warn [nativeShell] Game-resource import is incomplete (missing ra2.mix)')),
    r.log.join('\n'),
  );
});
