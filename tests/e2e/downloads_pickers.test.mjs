// Downloads, the folder picker's hidden input and in-page unpacking in
// headless Chromium: a bundle of the page's modules on a loopback server
// (127.0.0.1) that also serves the archive reader's binary and test files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import { repoRoot, tempDir } from './lib/harness.mjs';
import { chromiumPath, haveChromium, launchChromium, openPage } from './lib/browser.mjs';
import { storedZip } from './lib/stored_zip.mjs';

async function pageBundle() {
  const result = await build({
    stdin: {
      contents:
        "export * from './frontend/frame/resource_loading/index.ts'; export * from './frontend/frame/pickers/index.ts';",
      resolveDir: repoRoot,
      loader: 'ts',
    },
    bundle: true,
    format: 'esm',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
    external: ['module', 'fs', 'path', 'url', 'crypto'],
  });
  return result.outputFiles[0].text;
}

function serve(bundle) {
  const wasm = readFileSync(join(repoRoot, 'node_modules', '7z-wasm', '7zz.wasm'));
  const requested = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    requested.push(path);
    if (path === '/')
      return res
        .writeHead(200, { 'content-type': 'text/html' })
        .end('<!doctype html><body style="margin:0;height:100vh"></body>');
    if (path === '/page.mjs') return res.writeHead(200, { 'content-type': 'text/javascript' }).end(bundle);
    if (path === '/7zz.wasm') return res.writeHead(200, { 'content-type': 'application/wasm' }).end(wasm);
    if (path === '/html') return res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><p>x</p>');
    if (path === '/mods.ini') return res.writeHead(200, { 'content-type': 'text/plain' }).end('[Mods]');
    if (/^\/[abc]\.bin$/.test(path)) {
      // 3 chunks of 4000 bytes against a hint of 9000 each.
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      let sent = 0;
      const timer = setInterval(
        () => (++sent > 3 ? (clearInterval(timer), res.end()) : res.write(new Uint8Array(4000))),
        5,
      );
      return undefined;
    }
    if (path === '/slow.bin') {
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      let sent = 0;
      const timer = setInterval(() => {
        if (++sent > 100 || res.destroyed) return (clearInterval(timer), res.end());
        res.write(new Uint8Array(1000));
      }, 20);
      return undefined;
    }
    return res.writeHead(404, 'Not Found').end('missing');
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({ url: `http://127.0.0.1:${server.address().port}`, requested, close: () => server.close() }),
    ),
  );
}

const SCRIPT = `async () => {
  const M = await import('/page.mjs');
  const caught = (p) => p.then(() => 'resolved', (e) => [e.name, e.message, e.statusCode ?? null, M.isCancellation(e)]);
  const http = new M.HttpRequest();
  const source = new M.CancellationSource();
  let got = 0;
  const cancelled = caught(http.fetchBinary('/slow.bin', source.token, { onProgress: (n) => { got += n; if (got >= 3000) source.cancel(); } }));
  const loader = new M.ResourceLoader(location.origin);
  const hinted = [];
  await loader.loadResources(['a', 'b', 'c'].map((id) => ({ id, src: id + '.bin', type: 'binary', sizeHint: 9000 })), null, (p) => hinted.push(p));
  const counted = [];
  await loader.loadResources([{ id: 'a', src: 'a.bin', type: 'binary' }, { id: 'b', src: 'b.bin', type: 'binary' }], null, (p) => counted.push(p));
  return {
    hinted, counted,
    mods: await new M.ResourceLoader('').loadText('mods.ini'),
    missing: await caught(http.fetchBinary('/nothing.mix')),
    cancelled: await cancelled,
    htmlRefused: await caught(http.fetchBinary('/html')),
    htmlAccepted: await http.fetchHtml('/html'),
  };
}`;

test(
  'Chromium: downloads, the folder input and in-page unpacking',
  { skip: !haveChromium && `no ${chromiumPath}` },
  async () => {
    const server = await serve(await pageBundle());
    const context = await launchChromium();
    try {
      const { page, console } = await openPage(context, server.url);
      const http = await page.evaluate(`(${SCRIPT})()`);
      assert.deepEqual(http.missing, ['DownloadError', 'Fetch failed with status 404: Not Found', 404, false]);
      assert.deepEqual(http.cancelled, ['CancellationError', 'Operation cancelled', null, true]);
      assert.deepEqual(http.htmlRefused, [
        'DownloadError',
        'Fetch failed with invalid mime type "text/html" (HTTP status 200)',
        null,
        false,
      ]);
      assert.equal(http.htmlAccepted, '<!doctype html><p>x</p>');
      // 36000 bytes against 27000 hinted: rising, capped at 100.
      assert.ok(
        http.hinted.length >= 3 && http.hinted.every((p, i) => p <= 100 && (i === 0 || p >= http.hinted[i - 1])),
        http.hinted.join(','),
      );
      assert.equal(http.hinted.at(-1), 100);
      assert.deepEqual(http.counted, [50, 100]);
      assert.equal(http.mods, '[Mods]');
      assert.ok(server.requested.includes('/mods.ini'));

      // A folder through the hidden input: the top folder goes, and names the source.
      const folder = join(tempDir('kestrum-pick-'), 'MyMod');
      mkdirSync(join(folder, 'art'), { recursive: true });
      writeFileSync(join(folder, 'rules.ini'), '[General]');
      writeFileSync(join(folder, 'art', 'art.ini'), 'art');
      const chooser = page.waitForEvent('filechooser');
      const picked = page.evaluate(`(async () => {
      const M = await import('/page.mjs');
      // The desktop web view has no directory picker: take the hidden input, as it does.
      window.showDirectoryPicker = undefined;
      const s = await M.pickFolder();
      return { name: s.name, kind: s.kind, files: s.files.map((f) => f.path).sort() };
    })()`);
      await (await chooser).setFiles(folder);
      assert.deepEqual(await picked, { name: 'MyMod', kind: 'directory', files: ['art/art.ini', 'rules.ini'] });

      // Unpacking in the page with the reader served at /7zz.wasm: a ZIP made
      // by the page's own reader is refused for a traversal entry, a plain one unpacks.
      const unpacked = await page.evaluate(`(async () => {
      const M = await import('/page.mjs');
      const zip = (name, text) => {
        const enc = new TextEncoder(); const n = enc.encode(name); const d = enc.encode(text);
        let c = ~0; for (const b of d) { c ^= b; for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1; } c = ~c >>> 0;
        const out = []; const u16 = (v) => out.push(v & 255, v >> 8 & 255); const u32 = (v) => { u16(v & 0xffff); u16(v >>> 16); };
        u32(0x04034b50); u16(20); u16(0x800); u16(0); u16(0); u16(0); u32(c); u32(d.length); u32(d.length); u16(n.length); u16(0); out.push(...n, ...d);
        const cd = out.length;
        u32(0x02014b50); u16(20); u16(20); u16(0x800); u16(0); u16(0); u16(0); u32(c); u32(d.length); u32(d.length); u16(n.length); u16(0); u16(0); u16(0); u16(0); u32(0); u32(0); out.push(...n);
        const size = out.length - cd;
        u32(0x06054b50); u16(0); u16(0); u16(1); u16(1); u32(size); u32(cd); u16(0);
        return new Uint8Array(out);
      };
      const archive = (name, bytes) => M.pickedFilesSource('archives', undefined, [{ path: name, file: new Blob([bytes]) }]);
      const progress = [];
      const ok = await M.unpackArchives(archive('mod.zip', zip('Mod/rules.ini', '[General]')), (t) => progress.push(t));
      const text = await new Response(await ok.readFile('RULES.INI')).text();
      const refused = await M.unpackArchives(archive('bad.zip', zip('../evil.txt', 'x'))).then(() => 'resolved', (e) => [e.name, e.message]);
      return { files: ok.files, text, refused, last: progress.at(-1) };
    })()`);
      assert.deepEqual(unpacked.files, [{ path: 'rules.ini', size: 9 }]);
      assert.equal(unpacked.text, '[General]');
      assert.equal(unpacked.last, 'Prepared 1 extracted files for import...');
      assert.deepEqual(unpacked.refused, ['InvalidArchiveError', 'Unsafe archive path "../evil.txt" in "bad.zip"']);
      assert.ok(!console.some((line) => /prompt/i.test(line)), console.join('\n'));
    } finally {
      await context.close();
      server.close();
    }
  },
);

// Drops in the page arrive as entries (webkitGetAsEntry), which only a real
// drag of files carries: the drag goes through the browser's input layer with
// files from disk. A synthetic DataTransfer has no entries and is refused.
const DROP_LISTENER = `(async () => {
  const M = await import('/page.mjs');
  window.__drops = [];
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    window.__drops.push(M.droppedContent(e.dataTransfer).then(async (s) => s && {
      kind: s.kind, name: s.name, files: s.files.map((f) => f.path + ':' + f.size).sort(),
      ...(s.kind === 'archives' ? { unpacked: (await M.unpackArchives(s)).files.map((f) => f.path) } : {}),
    }, (err) => err.message));
  });
})()`;

async function dragFiles(cdp, files) {
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await cdp.send('Input.dispatchDragEvent', { type, x: 50, y: 50, data });
}

test(
  'Chromium: a dropped folder and a dropped archive through webkitGetAsEntry',
  { skip: !haveChromium && `no ${chromiumPath}` },
  async () => {
    const server = await serve(await pageBundle());
    const context = await launchChromium();
    try {
      const { page } = await openPage(context, server.url);
      await page.evaluate(DROP_LISTENER);
      const root = tempDir('kestrum-drop-');
      mkdirSync(join(root, 'MyMod', 'art', 'deep'), { recursive: true });
      writeFileSync(join(root, 'MyMod', 'rules.ini'), '[General]');
      writeFileSync(join(root, 'MyMod', 'art', 'art.ini'), 'art');
      writeFileSync(join(root, 'MyMod', 'art', 'deep', 'x.shp'), 'xx');
      writeFileSync(join(root, 'Pack.zip'), storedZip('Pack/rules.ini', '[General]'));

      const cdp = await context.newCDPSession(page);
      await dragFiles(cdp, [join(root, 'MyMod')]);
      await dragFiles(cdp, [join(root, 'Pack.zip'), join(root, 'MyMod')]);
      const synthetic = await page.evaluate(`(async () => {
      const M = await import('/page.mjs');
      const dt = new DataTransfer();
      dt.items.add(new File(['x'], 'a.zip'));
      dt.items.add('a link', 'text/uri-list');
      return [dt.items.length, await M.droppedContent(dt) ?? null];
    })()`);
      const drops = await page.evaluate('Promise.all(window.__drops)');
      assert.deepEqual(drops, [
        { kind: 'directory', name: 'MyMod', files: ['art/art.ini:3', 'art/deep/x.shp:2', 'rules.ini:9'] },
        {
          kind: 'archives',
          name: 'Pack.zip',
          files: [`Pack.zip:${storedZip('Pack/rules.ini', '[General]').length}`],
          unpacked: ['rules.ini'],
        },
      ]);
      assert.deepEqual(synthetic, [2, null]);
    } finally {
      await context.close();
      server.close();
    }
  },
);
