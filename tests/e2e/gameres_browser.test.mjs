// The game import in headless Chromium (a plain browser: no host, no seed):
// the dialog's folder picker (the file input with a directory), an archive
// through "Select archive..." or dropped, an archive downloaded by URL, the failure for
// a game inside a sub-folder, the music converted to MP3 and decoded by the
// page's own audio decoder; snapshots of the dialog in both languages and of
// the seed's progress overlay in a native shell.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, renameSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { createRequire } from 'node:module';
import { chromiumPath, frontendDist, haveChromium, launchChromium, openPage, serveStatic } from './lib/browser.mjs';
import { generatedGame, PAGE_HELPERS, snapshotPath } from './lib/game_import.mjs';

const skip = !haveChromium && `no ${chromiumPath}`;
const config = readFileSync(join(frontendDist, 'config.ini'), 'utf8');

// The whole generated game packed with 7-Zip (the npm reader, under Node).
async function packGame(folder, prefix = '') {
  const require = createRequire(import.meta.url);
  const factory = require('7z-wasm');
  const sz = await factory({ stdin: () => null, print: () => {}, printErr: () => {} });
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.push(relative(folder, path));
    }
  };
  walk(folder);
  for (const file of files) {
    const target = `/src/${prefix}${file}`;
    const parts = target.split('/');
    for (let n = 2; n < parts.length; n++) {
      try {
        sz.FS.mkdir(parts.slice(0, n).join('/'));
      } catch {
        /* exists */
      }
    }
    sz.FS.writeFile(target, readFileSync(join(folder, file)));
  }
  sz.FS.chdir('/src');
  sz.callMain(['a', '-t7z', '/out.7z', ...sz.FS.readdir('/src').filter((n) => n !== '.' && n !== '..')]);
  return Buffer.from(sz.FS.readFile('/out.7z'));
}

const BOOTED_TO_DIALOG = `${PAGE_HELPERS}
  const info = await settled();
  await until(() => document.querySelector('.gameres-box'));
  // The desktop web view has no directory picker; the hidden input is what it uses.
  window.showDirectoryPicker = undefined;
  return info.state;`;

const AFTER_IMPORT = `(async () => { ${PAGE_HELPERS}
  const info = await until(async () => { const i = await page.ready; return i.state === 'content-ready' && i; }, 60000);
  const files = await stored();
  return { info, files, saved: localStorage.getItem('_r_gameRes'), log: journal() };
})()`;

async function withPage(overrides, run, viewport) {
  const server = await serveStatic(frontendDist, overrides);
  const context = await launchChromium(viewport ? { viewport } : {});
  try {
    const { page, console } = await openPage(context, server.url);
    return await run(page, server, console);
  } finally {
    await context.close();
    await server.close();
  }
}

test(
  'Chromium: the folder picker imports the game folder, music included, and the game mounts',
  { skip, timeout: 180000 },
  async () => {
    // Names in upper case, as some installations have them: stored in lower case.
    const game = generatedGame();
    for (const name of readdirSync(game)) renameSync(join(game, name), join(game, name.toUpperCase()));
    await withPage({}, async (page) => {
      assert.equal(await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`), 'game-files-needed');
      assert.equal(
        await page.locator('.gameres-box .kd-close').count(),
        1,
        'a browser with a download source may close the dialog',
      );
      const chooser = page.waitForEvent('filechooser');
      await page.click('.gameres-browse-folder');
      await (await chooser).setFiles(game);
      const r = await page.evaluate(AFTER_IMPORT);
      assert.ok(
        r.info.archives.includes('engine-resources') && r.info.archives.includes('ra2.mix'),
        r.info.archives.join(' '),
      );
      assert.ok(!r.info.archives.includes('theme.mix'), 'the music archive became MP3 tracks');
      assert.equal(r.saved, '2');
      for (const name of [
        'ra2.mix',
        'language.mix',
        'multi.mix',
        'glsl.png',
        'ares.bag',
        'Taunts/tauam01.wav',
        'music/200meter.mp3',
        'music/blowitup.mp3',
        'music/grinder.mp3',
      ]) {
        assert.ok(r.files[name] > 0, `${name} in ${Object.keys(r.files).join(' ')}`);
      }
      assert.deepEqual(
        Object.keys(r.files).filter((path) => !path.includes('/') && path !== path.toLowerCase()),
        [],
      );
      // A converted track plays: the page's own decoder reads it.
      const decoded = await page.evaluate(`(async () => {
      const root = await navigator.storage.getDirectory();
      const file = await (await (await root.getDirectoryHandle('music')).getFileHandle('grinder.mp3')).getFile();
      const audio = await new OfflineAudioContext(1, 1, 22050).decodeAudioData(await file.arrayBuffer());
      return { rate: audio.sampleRate, seconds: audio.duration, head: Array.from(new Uint8Array(await file.slice(0, 3).arrayBuffer())) };
    })()`);
      assert.equal(decoded.rate, 22050);
      assert.ok(decoded.seconds > 0.3 && decoded.seconds < 0.6, `duration ${decoded.seconds}`);
    });
  },
);

test(
  'Chromium: an archive through "Select archive...", dropped on the dialog, and downloaded by URL',
  { skip, timeout: 180000 },
  async (t) => {
    const game = generatedGame();
    const archive = await packGame(game);
    await t.test('picked', async () => {
      await withPage({}, async (page) => {
        await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`);
        const chooser = page.waitForEvent('filechooser');
        await page.click('.gameres-browse-archive');
        await (await chooser).setFiles({ name: 'game.7z', mimeType: 'application/x-7z-compressed', buffer: archive });
        const r = await page.evaluate(AFTER_IMPORT);
        assert.equal(r.saved, '0');
        assert.ok(
          r.files['ra2.mix'] > 0 && r.files['music/grinder.mp3'] > 0 && r.files['Taunts/tauru01.wav'] > 0,
          Object.keys(r.files).join(' '),
        );
      });
    });
    await t.test('downloaded from a server', async () => {
      await withPage({ '/downloads/game.7z': archive }, async (page, server) => {
        await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`);
        await page.fill('#gameres-url-input', `${server.url}/downloads/game.7z`);
        await page.click('.gameres-download');
        const r = await page.evaluate(AFTER_IMPORT);
        assert.ok(r.files['ra2.mix'] > 0, Object.keys(r.files).join(' '));
      });
    });
    await t.test('dropped on the dialog', async () => {
      await withPage({}, async (page) => {
        await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`);
        // A text item with the file is refused; the file alone is taken.
        const dropped = await page.evaluate(`(async () => {
        const bytes = Uint8Array.from(atob(${JSON.stringify(archive.toString('base64'))}), (c) => c.charCodeAt(0));
        const zone = document.querySelector('.gameres-drop');
        const drop = (items) => {
          const data = new DataTransfer();
          for (const item of items) data.items.add(...item);
          const event = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data });
          zone.dispatchEvent(event);
        };
        const file = () => [new File([bytes], 'game.7z')];
        drop([file(), ['text', 'text/plain']]);
        await new Promise((r) => setTimeout(r, 300));
        const stillOpen = !!document.querySelector('.gameres-box');
        drop([file()]);
        return stillOpen;
      })()`);
        assert.equal(dropped, true, 'a drop with a non-file item is refused');
        const r = await page.evaluate(AFTER_IMPORT);
        assert.ok(r.files['ra2.mix'] > 0 && r.saved === '0', Object.keys(r.files).join(' '));
      });
    });
    await t.test('a URL that is not http(s) is refused in the dialog', async () => {
      await withPage({}, async (page) => {
        await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`);
        await page.fill('#gameres-url-input', 'ftp://example.org/game.7z');
        await page.click('.gameres-download');
        assert.equal(
          await page.locator('.page-message-box-heading').textContent(),
          'Enter a valid address that starts with http:// or https://.',
        );
      });
    });
  },
);

test(
  'Chromium: a game inside a sub-folder of the archive is "file not found" for ra2.mix, and the dialog returns',
  { skip, timeout: 120000 },
  async () => {
    const archive = await packGame(generatedGame(), 'Game/');
    await withPage({}, async (page) => {
      await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`);
      const chooser = page.waitForEvent('filechooser');
      await page.click('.gameres-browse-archive');
      await (await chooser).setFiles({ name: 'nested.7z', mimeType: 'application/x-7z-compressed', buffer: archive });
      const box = page.locator('.page-message-box');
      await box.waitFor({ timeout: 60000 });
      assert.equal(
        await box.locator('.page-message-box-heading').textContent(),
        'The game files could not be imported.',
      );
      assert.equal(
        await box.locator('.page-message-box-detail').textContent(),
        'The file "ra2.mix" could not be found.',
      );
      await box.locator('button').click();
      await page.locator('.gameres-box').waitFor();
    });
  },
);

test(
  'Chromium: snapshots of the dialog in both languages and sizes, and of the seed overlay',
  { skip, timeout: 120000 },
  async () => {
    for (const locale of ['en-US', 'zh-CN']) {
      for (const viewport of [
        { width: 1280, height: 720 },
        { width: 960, height: 540 },
      ]) {
        await withPage(
          { '/config.ini': config.replace('defaultLanguage=en-US', `defaultLanguage=${locale}`) },
          async (page) => {
            await page.evaluate(`(async () => { ${BOOTED_TO_DIALOG} })()`);
            const title = await page.locator('.gameres-box .kd-title').textContent();
            assert.equal(title, locale === 'zh-CN' ? '找到你的游戏文件' : 'Locate your game files');
            // Everything on screen: the panel fits the window.
            const box = await page.locator('.gameres-box').boundingBox();
            assert.ok(
              box.y >= 0 && box.y + box.height <= viewport.height,
              `${locale} ${viewport.width}: ${JSON.stringify(box)}`,
            );
            await page.screenshot({ path: snapshotPath(`dialog-${locale}-${viewport.width}x${viewport.height}.png`) });
          },
          viewport,
        );
      }
    }

    // A native shell seeds from "/gameres": one slow file keeps the overlay up.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const files = { 'ra2.mix': 3 * 1048576, 'language.mix': 1048576, 'multi.mix': 1048576 };
    const overrides = {
      '/gameres/manifest.json': JSON.stringify({
        generation: 'g1',
        files: Object.entries(files).map(([path, size]) => ({ path, size })),
      }),
    };
    for (const [path, size] of Object.entries(files)) overrides[`/gameres/${path}`] = Buffer.alloc(size, 7);
    const server = await serveStatic(frontendDist, overrides);
    const { createServer } = await import('node:http');
    const slow = createServer(async (req, res) => {
      if (req.url.endsWith('/multi.mix')) await held;
      const upstream = await fetch(server.url + req.url);
      res.writeHead(upstream.status, {
        'content-type': upstream.headers.get('content-type') ?? 'application/octet-stream',
      });
      res.end(Buffer.from(await upstream.arrayBuffer()));
    });
    await new Promise((resolve) => slow.listen(0, '127.0.0.1', resolve));
    const context = await launchChromium();
    try {
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${slow.address().port}/?shell&platform=ios`);
      const overlay = page.locator('.kestrum-progress-overlay');
      await overlay.waitFor();
      await page.waitForFunction(() =>
        document.querySelector('.kestrum-progress-overlay')?.textContent?.includes('4 / 5'),
      );
      assert.equal(await overlay.textContent(), 'Preparing game files... 4 / 5 MB');
      await page.screenshot({ path: snapshotPath('seed-overlay.png') });
      release();
      // One reload after the fresh seed; that boot finds the files seeded and mounts them.
      await page.waitForFunction(() => window.__KESTRUM_PAGE__?.state === 'content-ready', null, { timeout: 60000 });
      const log = await page.evaluate('window.__KESTRUM_PAGE__.log().map((r) => r.message)');
      assert.ok(log.includes('[nativeShell] Game resources already seeded from /gameres'), log.join('\n'));
      assert.equal(await page.evaluate('sessionStorage.getItem("shellSeedReloaded")'), '1');
      assert.equal(await page.locator('.kestrum-progress-overlay').count(), 0);
    } finally {
      release();
      await context.close();
      await new Promise((resolve) => slow.close(resolve));
      await server.close();
    }
  },
);
