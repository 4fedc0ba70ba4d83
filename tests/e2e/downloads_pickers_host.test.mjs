// Downloads, the page's file inputs and in-page unpacking in the real host
// under Xvfb. The host serves the page from its embedded table (the reader's
// binary too); a plain-http server on 127.0.0.1 started here answers the
// downloads. The modules under test are a bundle inlined into the evaluated
// script: the web view opens a file chooser only while the user gesture
// that the evaluation carries lasts, and an import or a fetch before the
// click would end it. KESTRUM_E2E_PICK answers the web view's file chooser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import { repoRoot, runHost, tempDir } from './lib/harness.mjs';
import { storedZip } from './lib/stored_zip.mjs';

let bundle;
function pageBundle() {
  bundle ??= build({
    stdin: {
      contents:
        "export * from './frontend/frame/resource_loading/index.ts'; export * from './frontend/frame/pickers/index.ts';",
      resolveDir: repoRoot,
      loader: 'ts',
    },
    bundle: true,
    format: 'iife',
    globalName: '__kestrumFrame',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
    external: ['module', 'fs', 'path', 'url', 'crypto'],
  }).then((r) => r.outputFiles[0].text);
  return bundle;
}

// Every answer carries CORS headers: the page's origin is the app scheme.
async function serve() {
  const requested = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    requested.push(path);
    const cors = { 'access-control-allow-origin': '*' };
    if (path === '/html')
      return res.writeHead(200, { ...cors, 'content-type': 'text/html' }).end('<!doctype html><p>x</p>');
    const bins = { '/a.bin': 3, '/b.bin': 3, '/c.bin': 3 };
    if (path in bins || path === '/slow.bin') {
      const slow = path === '/slow.bin';
      res.writeHead(200, { ...cors, 'content-type': 'application/octet-stream' });
      let sent = 0;
      const timer = setInterval(
        () => {
          if (++sent > (slow ? 200 : bins[path]) || res.destroyed) return (clearInterval(timer), res.end());
          res.write(new Uint8Array(slow ? 1000 : 4000));
        },
        slow ? 20 : 5,
      );
      return undefined;
    }
    return res.writeHead(404, 'Not Found', cors).end('missing');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requested,
    close: () => new Promise((r) => server.close(r)),
  };
}

async function inHost(body, pick) {
  const run = await runHost({
    env: pick === undefined ? {} : { KESTRUM_E2E_PICK: JSON.stringify(pick) },
    script: `const M = (() => { ${await pageBundle()}; return __kestrumFrame; })();
      const caught = (p) => p.then(() => 'resolved', (e) => [e.name, e.message, e.statusCode ?? null, M.isCancellation(e)]);
      ${body}`,
  });
  assert.equal(run.code, 0, run.stderr);
  return run.result;
}

test('host: downloads over plain http from the page, with progress, cancellation and the HTML guard', async () => {
  const server = await serve();
  try {
    const r = await inHost(`
      const http = new M.HttpRequest();
      const base = '${server.url}';
      const source = new M.CancellationSource();
      let got = 0;
      const cancelled = await caught(http.fetchBinary(base + '/slow.bin', source.token, { onProgress: (n) => { got += n; if (got >= 3000) source.cancel(); } }));
      const loader = new M.ResourceLoader(base);
      const hinted = [];
      await loader.loadResources(['a', 'b', 'c'].map((id) => ({ id, src: id + '.bin', type: 'binary', sizeHint: 9000 })), null, (p) => hinted.push(p));
      const counted = [];
      await loader.loadResources([{ id: 'a', src: 'a.bin', type: 'binary' }, { id: 'b', src: 'b.bin', type: 'binary' }], null, (p) => counted.push(p));
      const own = new M.ResourceLoader('');
      return {
        missing: await caught(http.fetchBinary(base + '/nothing.mix')),
        cancelled,
        htmlRefused: await caught(http.fetchBinary(base + '/html')),
        htmlAccepted: await http.fetchHtml(base + '/html'),
        hinted, counted,
        config: (await own.loadText('config.ini')) === (await (await fetch('/config.ini')).text()),
        fallback: await caught(own.loadText('no-such-file.ini')),
      };`);
    assert.deepEqual(r.missing, ['DownloadError', 'Fetch failed with status 404: Not Found', 404, false]);
    assert.deepEqual(r.cancelled, ['CancellationError', 'Operation cancelled', null, true]);
    assert.deepEqual(r.htmlRefused, [
      'DownloadError',
      'Fetch failed with invalid mime type "text/html" (HTTP status 200)',
      null,
      false,
    ]);
    assert.equal(r.htmlAccepted, '<!doctype html><p>x</p>');
    // 36000 bytes against 27000 hinted: rising, capped at 100.
    assert.ok(
      r.hinted.length >= 3 && r.hinted.every((p, i) => p <= 100 && (i === 0 || p >= r.hinted[i - 1])),
      r.hinted.join(','),
    );
    assert.equal(r.hinted.at(-1), 100);
    assert.deepEqual(r.counted, [50, 100]);
    // An empty base is the page's own origin, the app scheme: a file it has
    // is served, a missing one answers with the host's HTML page, refused.
    assert.equal(r.config, true);
    assert.deepEqual(r.fallback, [
      'DownloadError',
      'Fetch failed with invalid mime type "text/html; charset=utf-8" (HTTP status 200)',
      null,
      false,
    ]);
  } finally {
    await server.close();
  }
});

test('host: the folder input loses its top folder, the archive input unpacks, a cancelled chooser gives nothing', async () => {
  const root = tempDir('kestrum-host-pick-');
  mkdirSync(join(root, 'MyMod', 'art'), { recursive: true });
  writeFileSync(join(root, 'MyMod', 'rules.ini'), '[General]');
  writeFileSync(join(root, 'MyMod', 'art', 'art.ini'), 'art');
  writeFileSync(join(root, 'Pack.zip'), storedZip('Pack/rules.ini', '[General]'));
  const folder = await inHost(
    `
      const s = await M.pickFolder();
      return { name: s.name, kind: s.kind, files: s.files.map((f) => f.path + ':' + f.size).sort(),
               text: await new Response(await s.readFile('ART/ART.INI')).text() };`,
    join(root, 'MyMod'),
  );
  assert.deepEqual(folder, { name: 'MyMod', kind: 'directory', files: ['art/art.ini:3', 'rules.ini:9'], text: 'art' });

  const archive = await inHost(
    `
      const progress = [];
      const s = await M.pickArchives({ onProgress: (t) => progress.push(t) });
      return { name: s.name, kind: s.kind, files: s.files, text: await new Response(await s.readFile('rules.ini')).text(), last: progress.at(-1) };`,
    join(root, 'Pack.zip'),
  );
  assert.deepEqual(archive, {
    name: 'Pack.zip',
    kind: 'archives',
    files: [{ path: 'rules.ini', size: 9 }],
    text: '[General]',
    last: 'Prepared 1 extracted files for import...',
  });

  // One pick per run: a second click after the first pick's await no longer
  // carries the user gesture.
  for (const picker of ['pickFolder', 'pickArchives']) {
    const cancelled = await inHost(
      `
      const picked = (await M.${picker}()) ?? null;
      return { picked, inputsLeft: document.querySelectorAll('input[type=file]').length };`,
      null,
    );
    assert.deepEqual(cancelled, { picked: null, inputsLeft: 0 }, picker);
  }
});
