import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ANDROID_MENU_VIDEO_ROOT,
  IOS_MENU_VIDEO_ROOT,
  NativeShell,
  modCopyProgressText,
} from '../../../frontend/frame/native_shell';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';
import { fakeHost, fakeWindow, readAll } from './fakes';

const APP_PAGE = 'kestrum://localhost/index.html';

test('settings and the shell record follow the page URL and the globals', () => {
  const cases: Array<{ href: string; bridge?: boolean; desktop: boolean; record?: object }> = [
    { href: APP_PAGE, desktop: true },
    { href: 'http://kestrum.localhost/index.html', desktop: true },
    { href: 'https://play.example/index.html', desktop: false },
    { href: 'https://play.example/index.html', bridge: true, desktop: true },
    {
      href: 'https://play.example/?shell=1&platform=android&shellVersion=2.1.0',
      desktop: false,
      record: { platform: 'android', version: '2.1.0', menuVideoRoot: ANDROID_MENU_VIDEO_ROOT },
    },
    {
      href: `https://play.example/?shell&platform=ios&menuVideoRoot=${encodeURIComponent('/elsewhere')}`,
      desktop: false,
      record: { platform: 'ios', version: '0.1.0', menuVideoRoot: IOS_MENU_VIDEO_ROOT },
    },
    {
      href: `https://play.example/?shell&platform=android&menuVideoRoot=${encodeURIComponent(IOS_MENU_VIDEO_ROOT)}`,
      desktop: false,
      record: { platform: 'android', version: '0.1.0', menuVideoRoot: IOS_MENU_VIDEO_ROOT },
    },
    { href: 'https://play.example/?shell', desktop: false, record: { platform: 'native', version: '0.1.0' } },
  ];
  for (const c of cases) {
    const win = fakeWindow(c.href, c.bridge ? { __KESTRUM_HOST__: fakeHost({}).bridge } : {});
    const shell = new NativeShell(win);
    assert.equal(shell.isDesktopHost(), c.desktop, c.href);
    assert.deepEqual(shell.shellRecord(), c.record, c.href);
    assert.equal(shell.isNativeShell(), c.record !== undefined, c.href);
    assert.deepEqual(win.__RA2_SHELL__, c.record, c.href);
  }
  // A record the shell injected before the page loaded is left as it is.
  const injected = { platform: 'ios', version: '9.9', thermalState: 'serious' };
  const win = fakeWindow('https://play.example/?shell&platform=android', { __RA2_SHELL__: injected });
  assert.equal(new NativeShell(win).shellRecord(), injected);
  assert.deepEqual(injected, { platform: 'ios', version: '9.9', thermalState: 'serious' });
});

test('scheme URLs depend on how the page itself was served', () => {
  const app = new NativeShell(fakeWindow(APP_PAGE));
  assert.equal(app.gameResBaseUrl(), 'gameres://localhost');
  assert.equal(app.gameResFileUrl('maps/my map #1.map'), 'gameres://localhost/maps/my%20map%20%231.map');
  assert.equal(app.modImportFileUrl('tok en', 'Art/a b.ini'), 'modres://localhost/tok%20en/Art/a%20b.ini');
  for (const href of ['http://127.0.0.1:8080/index.html', 'https://play.example/']) {
    const web = new NativeShell(fakeWindow(href));
    assert.equal(web.gameResBaseUrl(), 'http://gameres.localhost', href);
    assert.equal(web.modImportBaseUrl('t1'), 'http://modres.localhost/t1', href);
  }
});

test('desktop game folder: cancel calls no command, success logs, host errors pass through unchanged', async () => {
  const cancelled = fakeHost({ pick: null });
  assert.equal(
    await new NativeShell(fakeWindow(APP_PAGE, { __KESTRUM_HOST__: cancelled.bridge })).pickAndImportGameDirectory(),
    false,
  );
  assert.deepEqual(cancelled.calls, []);
  assert.deepEqual(cancelled.pickerRequests, [
    { directory: true, multiple: false, recursive: true, title: "Select your Red Alert 2 / Yuri's Revenge folder" },
  ]);

  clearLogJournal();
  const ok = fakeHost({ pick: '/games/ra2', answer: () => ({ fileCount: 12, totalBytes: 3456 }) });
  const progress: unknown[] = [];
  const shell = new NativeShell(fakeWindow(APP_PAGE, { __KESTRUM_HOST__: ok.bridge }));
  assert.equal(await shell.pickAndImportGameDirectory((p) => progress.push(p)), true);
  assert.deepEqual(ok.calls, [{ command: 'import_game_directory', args: { sourcePath: '/games/ra2' } }]);
  assert.deepEqual(progress, []);
  assert.ok(
    logJournal().some(
      (r) =>
        r.level === 'info' &&
        r.message === '[nativeShell] Imported 12 game files (3456 bytes) from the selected desktop folder',
    ),
  );

  const hostText = 'Selected folder does not contain required game files: ra2.mix: No such file or directory';
  const failing = fakeHost({
    pick: '/games/empty',
    answer: () => {
      throw new Error(hostText);
    },
  });
  await assert.rejects(
    new NativeShell(fakeWindow(APP_PAGE, { __KESTRUM_HOST__: failing.bridge })).pickAndImportGameDirectory(),
    (error: Error) => error.message === hostText,
  );

  // A browser without a shell has no native picker.
  assert.equal(await new NativeShell(fakeWindow('https://play.example/')).pickAndImportGameDirectory(), false);
});

test('mobile game folder: the shell answers once through the callback', async () => {
  const answers: Array<{ answer: unknown; expect: boolean | string }> = [
    { answer: { success: true }, expect: true },
    { answer: { success: false, error: 'Storage permission denied' }, expect: 'Storage permission denied' },
    { answer: {}, expect: false },
  ];
  for (const { answer, expect } of answers) {
    const win = fakeWindow('https://app.local/?shell&platform=android');
    const progress: unknown[] = [];
    win.Ra2Android = {
      pickGameDirectory: () => {
        (win.__RA2_NATIVE_GAME_RES_PROGRESS__ as (p: unknown) => void)({ percent: 50 });
        setTimeout(() => (win.__RA2_NATIVE_GAME_RES_CALLBACK__ as (a: unknown) => void)(answer), 0);
        return true;
      },
    };
    const result = new NativeShell(win).pickAndImportGameDirectory((p) => progress.push(p));
    if (typeof expect === 'string') await assert.rejects(result, { message: expect });
    else assert.equal(await result, expect);
    assert.deepEqual(progress, [{ percent: 50 }]);
    assert.equal(win.__RA2_NATIVE_GAME_RES_CALLBACK__, undefined);
    assert.equal(win.__RA2_NATIVE_GAME_RES_PROGRESS__, undefined);
  }

  const refused = fakeWindow('https://app.local/?shell&platform=android');
  refused.Ra2Android = { pickGameDirectory: () => false };
  assert.equal(await new NativeShell(refused).pickAndImportGameDirectory(), false);

  const throwing = fakeWindow('https://app.local/?shell&platform=android');
  throwing.Ra2Android = {
    pickGameDirectory: () => {
      throw new Error('bridge gone');
    },
  };
  await assert.rejects(new NativeShell(throwing).pickAndImportGameDirectory(), { message: 'bridge gone' });

  const ios = fakeWindow('https://app.local/?shell&platform=ios');
  const posted: unknown[] = [];
  ios.webkit = {
    messageHandlers: {
      ra2Native: {
        postMessage: (message: unknown) => {
          posted.push(message);
          (ios.__RA2_NATIVE_GAME_RES_CALLBACK__ as (a: unknown) => void)({ success: true });
        },
      },
    },
  };
  const iosShell = new NativeShell(ios);
  assert.equal(iosShell.hasNativeGamePicker(), true);
  assert.equal(await iosShell.pickAndImportGameDirectory(), true);
  assert.deepEqual(posted, [{ action: 'pickGameDirectory' }]);
});

test('desktop mod source: files, reads, and a dispose that deletes exactly once', async () => {
  const host = fakeHost({
    pick: ['/mods/a.zip', '', '/mods/b.zip'],
    answer: (command) =>
      command === 'import_mod_source'
        ? {
            token: 'T-1',
            sourceName: '',
            files: [
              { path: 'Rules\\rulesmd.ini', size: 120 },
              { path: './art/Art.ini', size: '7' },
            ],
          }
        : null,
  });
  const win = fakeWindow(
    APP_PAGE,
    { __KESTRUM_HOST__: host.bridge },
    {
      'modres://localhost/T-1/Rules/rulesmd.ini': { body: '[General]' },
      'modres://localhost/T-1/art/Art.ini': { status: 404, body: 'gone' },
    },
  );
  const progress: string[] = [];
  const source = await new NativeShell(win).pickModSource('archives', {
    multiple: true,
    onProgress: (t) => progress.push(t),
  });
  assert.ok(source);
  assert.deepEqual(host.pickerRequests, [
    {
      directory: false,
      multiple: true,
      title: 'Select mod ZIP archive(s)',
      filters: [{ name: 'Mod ZIP archives', extensions: ['zip'] }],
    },
  ]);
  assert.deepEqual(progress, ['Extracting mod ZIP archive...']);
  assert.deepEqual(host.calls[0], {
    command: 'import_mod_source',
    args: { sourcePaths: ['/mods/a.zip', '/mods/b.zip'], sourceKind: 'archives' },
  });
  assert.equal(source.kind, 'archives');
  assert.equal('name' in source, false);
  assert.deepEqual(source.files, [
    { path: 'Rules/rulesmd.ini', size: 120 },
    { path: 'art/Art.ini', size: 0 },
  ]);
  assert.equal(await readAll(await source.readFile('RULES/RULESMD.INI')), '[General]');
  assert.equal(win.fetches.at(-1)?.init?.cache, 'no-store');
  await assert.rejects(source.readFile('art/art.ini'), { message: 'Desktop mod file could not be read (art/art.ini)' });

  await Promise.all([source.dispose(), source.dispose()]);
  await source.dispose();
  assert.deepEqual(
    host.calls.filter((c) => c.command === 'delete_mod_import'),
    [{ command: 'delete_mod_import', args: { token: 'T-1' } }],
  );
});

test('desktop mod source: cancel, an empty result and a failed clean-up', async () => {
  const cancelled = fakeHost({ pick: [] });
  const win = fakeWindow(APP_PAGE, { __KESTRUM_HOST__: cancelled.bridge });
  assert.equal(await new NativeShell(win).pickModSource('directory'), undefined);
  assert.deepEqual(cancelled.calls, []);

  for (const result of [{ token: 'T-2', files: [] }, { files: [{ path: 'a.ini', size: 1 }] }, null]) {
    const empty = fakeHost({
      pick: '/mods/folder',
      answer: (command) => (command === 'import_mod_source' ? result : null),
    });
    await assert.rejects(
      new NativeShell(fakeWindow(APP_PAGE, { __KESTRUM_HOST__: empty.bridge })).pickModSource('directory'),
      { message: 'The desktop mod importer returned no readable files' },
    );
    assert.deepEqual(
      empty.calls.map((c) => c.command),
      ['import_mod_source'],
    );
    assert.equal(empty.pickerRequests.length, 1);
  }

  clearLogJournal();
  const stuck = fakeHost({
    pick: '/mods/folder',
    answer: (command) => {
      if (command === 'delete_mod_import') throw new Error('Mod import folder is busy');
      return { token: 'T-3', sourceName: 'My Mod', files: [{ path: 'a.ini', size: 1 }] };
    },
  });
  const source = await new NativeShell(fakeWindow(APP_PAGE, { __KESTRUM_HOST__: stuck.bridge })).pickModSource(
    'directory',
  );
  assert.equal(source?.name, 'My Mod');
  assert.equal(source?.kind, 'directory');
  assert.deepEqual((stuck.pickerRequests[0] as { title: string }).title, 'Select an extracted mod folder');
  await source?.dispose();
  assert.ok(
    logJournal().some(
      (r) => r.level === 'warn' && r.message.startsWith('[nativeShell] Could not clean up desktop mod import'),
    ),
  );
});

test('Android mod source: progress texts, manifest checks and release after a failure', async () => {
  assert.equal(
    modCopyProgressText({ copiedBytes: 5 * 1048576, totalBytes: 40 * 1048576, copiedFiles: 3, totalFiles: 10 }),
    'Copying mod files... 5 / 40 MB (3 / 10 files)',
  );
  assert.equal(
    modCopyProgressText({ copiedBytes: 1048576, totalBytes: 0, copiedFiles: 2 }),
    'Copying mod files... 1 MB (2 files)',
  );

  const manifests: Array<{ manifest: { status?: number; body: string }; error?: string }> = [
    { manifest: { status: 500, body: '' }, error: 'Native mod manifest could not be read (500)' },
    { manifest: { body: JSON.stringify({ files: [] }) }, error: 'The selected mod content contains no readable files' },
    {
      manifest: {
        body: JSON.stringify({
          files: [
            { path: 'Art.ini', size: 1 },
            { path: 'art.INI', size: 2 },
          ],
        }),
      },
      error: 'Native mod manifest contains duplicate path: art.INI',
    },
    { manifest: { body: JSON.stringify({ name: 'Mod', files: [{ path: 'sub\\Rules.ini', size: 4 }] }) } },
  ];
  for (const { manifest, error } of manifests) {
    const deleted: string[] = [];
    let finished = 0;
    const win = fakeWindow(
      'https://app.local/?shell&platform=android',
      {},
      {
        '/native-mod-imports/tok/manifest.json': manifest,
        '/native-mod-imports/tok/sub/Rules.ini': { body: 'rules' },
      },
    );
    const progress: string[] = [];
    win.Ra2Android = {
      pickModDirectory: () => {
        const callback = win.__RA2_NATIVE_MOD_IMPORT_CALLBACK__ as (e: unknown) => void;
        callback({ event: 'progress', copiedBytes: 0, totalBytes: 0, copiedFiles: 0, totalFiles: 0 });
        setTimeout(() => callback({ success: true, token: 'tok' }), 0);
        return true;
      },
      deleteNativeModImport: (token) => deleted.push(token),
      finishModImport: () => finished++,
    };
    const shell = new NativeShell(win);
    const picked = shell.pickModSource('directory', { onProgress: (t) => progress.push(t) });
    if (error) {
      await assert.rejects(picked, { message: error });
      assert.deepEqual(deleted, ['tok'], error);
      assert.equal(finished, 1, error);
    } else {
      const source = await picked;
      assert.deepEqual(source?.files, [{ path: 'sub/Rules.ini', size: 4 }]);
      assert.equal(source?.name, 'Mod');
      assert.equal(await readAll(await source!.readFile('SUB/rules.ini')), 'rules');
      assert.deepEqual(deleted, []);
      await source!.dispose();
      await source!.dispose();
      assert.deepEqual(deleted, ['tok']);
    }
    assert.deepEqual(progress, ['Copying mod files... 0 MB (0 files)']);
  }
});

test('the auto pick disposes the source and finishes the Android import whatever happens', async () => {
  const host = fakeHost({
    pick: '/mods/x.zip',
    answer: (c) => (c === 'import_mod_source' ? { token: 'T', files: [{ path: 'a', size: 1 }] } : null),
  });
  const shell = new NativeShell(fakeWindow(APP_PAGE, { __KESTRUM_HOST__: host.bridge }));
  await assert.rejects(
    shell.withPickedModSource('archives', async () => {
      throw new Error('install failed');
    }),
    { message: 'install failed' },
  );
  assert.deepEqual(
    host.calls.map((c) => c.command),
    ['import_mod_source', 'delete_mod_import'],
  );
  assert.equal((host.pickerRequests[0] as { multiple: boolean }).multiple, true);
});

test('menu videos come only from a native shell and only for plain .bik names', async () => {
  const win = fakeWindow(
    'https://app.local/?shell&platform=ios',
    {},
    {
      [`${IOS_MENU_VIDEO_ROOT}/ra2ts_l.bik?probe=1`]: { status: 404 },
      [`${IOS_MENU_VIDEO_ROOT}/RA2TS_L.BIK?probe=1`]: { body: '' },
    },
  );
  const shell = new NativeShell(win);
  const names: Array<[string, string | undefined]> = [
    ['ra2ts_l.bik', `${IOS_MENU_VIDEO_ROOT}/ra2ts_l.bik`],
    ['Menu-1_a.BIK', `${IOS_MENU_VIDEO_ROOT}/Menu-1_a.BIK`],
    ['movies/ra2ts_l.bik', undefined],
    ['ra2ts_l.mp4', undefined],
    ['ra2 ts.bik', undefined],
  ];
  for (const [name, url] of names) assert.equal(shell.menuVideoUrl(name), url, name);
  assert.equal(
    await shell.findMenuVideo(['bad/name.bik', 'ra2ts_l.bik', 'RA2TS_L.BIK']),
    `${IOS_MENU_VIDEO_ROOT}/RA2TS_L.BIK`,
  );
  assert.ok(win.fetches.every((f) => f.init?.cache === 'no-store'));
  assert.equal(new NativeShell(fakeWindow(APP_PAGE)).menuVideoUrl('ra2ts_l.bik'), undefined);
});

test('power hints set the frame-rate limit', () => {
  const win = fakeWindow('https://app.local/?shell&platform=android', {
    __RA2_SHELL__: { platform: 'android', version: '1', thermalState: 'critical' },
  });
  const shell = new NativeShell(win);
  shell.installPowerHints();
  assert.equal(shell.frameRateLimitOverride(), 15);
  const power = win.__RA2_POWER__ as (h: unknown) => void;
  const steps: Array<[unknown, number | undefined]> = [
    [{ thermal: 'serious' }, 20],
    [{ thermal: 'nominal' }, undefined],
    [{ lowPower: true }, 20],
    [{ thermal: 'critical' }, 15],
    [{ thermal: 'nominal', lowPower: false }, undefined],
  ];
  for (const [hints, limit] of steps) {
    power(hints);
    assert.equal(shell.frameRateLimitOverride(), limit, JSON.stringify(hints));
  }
});

test('Android catalogue downloads report a percentage and end once per request', async () => {
  const win = fakeWindow('https://app.local/?shell&platform=android');
  const started: Array<[string, string]> = [];
  win.Ra2Android = { startModDownload: (url, id) => void started.push([url, id]) };
  const shell = new NativeShell(win);
  assert.equal(shell.hasNativeModDownload(), true);
  const percents: Array<number | undefined> = [];
  const first = shell.startModDownload('https://mods.example/a.zip', { onProgress: (p) => percents.push(p) });
  const second = shell.startModDownload('https://mods.example/b.zip');
  const callback = win.__RA2_NATIVE_MOD_DOWNLOAD_CALLBACK__ as (id: string, event: unknown) => void;
  const [[, idA], [, idB]] = started as [[string, string], [string, string]];
  assert.match(idA, /^mod-\d+-[a-z0-9]+$/);
  assert.notEqual(idA, idB);
  callback(idA, { event: 'progress', progress: 25, total: 200 });
  callback(idA, { event: 'progress', progress: 5, total: 0 });
  callback(idB, { success: false, cancelled: true });
  callback(idA, { success: true, token: 'dl-1', url: 'https://app.local/native-downloads/dl-1', size: 200 });
  callback(idA, { success: false, error: 'late answer is ignored' });
  assert.deepEqual(await first, { token: 'dl-1', url: 'https://app.local/native-downloads/dl-1', size: 200 });
  await assert.rejects(second, { message: 'Mod download cancelled' });
  assert.deepEqual(percents, [13, undefined]);
});
