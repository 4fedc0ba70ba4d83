// The game-resource store through the real host: an import through the bridge,
// then the page reading the manifest and the files over gameres; and a start
// after a commit that was cut off between its two renames.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { runHost, tempDir, appId } from './lib/harness.mjs';

function allBytes() {
  return Buffer.from(Array.from({ length: 256 }, (_, i) => i));
}

test('after an import through the bridge the page reads the manifest and the files over gameres', async (t) => {
  const game = join(tempDir('kestrum-game-'), 'Game Folder');
  t.after(() => rmSync(dirname(game), { recursive: true, force: true }));
  mkdirSync(join(game, 'RA2', 'Maps'), { recursive: true });
  writeFileSync(join(game, 'RA2', 'language.mix'), 'language');
  writeFileSync(join(game, 'RA2', 'multi.mix'), 'multi');
  writeFileSync(join(game, 'RA2', 'RA2.MIX'), allBytes());
  writeFileSync(join(game, 'RA2', 'Maps', 'Tour of Duty #1.map'), '[Basic]\n');
  writeFileSync(join(game, 'RA2', 'Rules.ini'), '[General]\n');

  const run = await runHost({
    env: { KESTRUM_LOG: '1' },
    script: `
      const host = window.__KESTRUM_HOST__;
      const before = await fetch('gameres://localhost/');
      const beforeText = await before.text();
      const imported = await host.invoke('import_game_directory', { sourcePath: ${JSON.stringify(game)} });
      const manifestResponse = await fetch('gameres://localhost/');
      const manifest = await manifestResponse.json();
      const files = {};
      for (const entry of manifest.files) {
        const url = 'gameres://localhost/' + entry.path.split('/').map(encodeURIComponent).join('/');
        const response = await fetch(url);
        const bytes = new Uint8Array(await response.arrayBuffer());
        files[entry.path] = { status: response.status, type: response.headers.get('content-type'),
                              cache: response.headers.get('cache-control'), bytes: Array.from(bytes) };
      }
      const missing = await fetch('gameres://localhost/ra2.mix');
      // The page's URL parser folds "%2E%2E" segments itself; an encoded "/"
      // carries a ".." through to the host, which must refuse it.
      const forbidden = await fetch('gameres://localhost/Maps%2F..%2FRA2.MIX');
      let failed;
      try { await host.invoke('import_game_directory', { sourcePath: '/no/such/folder' }); } catch (e) { failed = e.message; }
      return {
        before: [before.status, beforeText], imported, manifest, files,
        manifestType: manifestResponse.headers.get('content-type'),
        missing: [missing.status, await missing.text()],
        forbidden: [forbidden.status, await forbidden.text()],
        failed,
      };`,
  });
  assert.equal(run.code, 0, run.stderr);
  const r = run.result;
  assert.deepEqual(r.before, [404, 'Game resources are not imported']);
  assert.deepEqual(r.imported, { fileCount: 5, totalBytes: 8 + 5 + 256 + 8 + 10 });
  assert.match(r.manifest.generation, /^import-\d+$/);
  assert.equal(r.manifestType, 'application/json');
  assert.deepEqual(r.manifest.files.map((f) => f.path).sort(), [
    'Maps/Tour of Duty #1.map',
    'RA2.MIX',
    'Rules.ini',
    'language.mix',
    'multi.mix',
  ]);
  for (const entry of r.manifest.files) {
    assert.equal(r.files[entry.path].status, 200, entry.path);
    assert.equal(r.files[entry.path].bytes.length, entry.size, entry.path);
    assert.equal(r.files[entry.path].cache, 'no-store');
  }
  assert.deepEqual(Buffer.from(r.files['RA2.MIX'].bytes), allBytes());
  assert.equal(r.files['RA2.MIX'].type, 'application/octet-stream');
  assert.equal(Buffer.from(r.files['Maps/Tour of Duty #1.map'].bytes).toString(), '[Basic]\n');
  assert.equal(r.files['Rules.ini'].type, 'text/plain; charset=utf-8');
  assert.deepEqual(r.missing, [404, 'Game resource not found']); // the store keeps the source's letter case
  assert.deepEqual(r.forbidden, [403, 'Forbidden']);
  assert.equal(r.failed, 'Could not open the selected game folder: No such file or directory');
  assert.match(
    run.stderr,
    new RegExp(`\\[info\\] Importing desktop game resources from ${game.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`),
  );
  assert.match(run.stderr, /\[info\] Imported 5 game files \(287 bytes\) into .*\/gameres$/m);
});

test('a start after a commit cut off between its renames brings the previous store back', async () => {
  const home = tempDir();
  const appData = join(home, appId);
  const previous = join(appData, '.gameres-previous-1734000000000000000');
  mkdirSync(previous, { recursive: true });
  writeFileSync(
    join(previous, 'manifest.json'),
    JSON.stringify({ generation: 'import-7', files: [{ path: 'ra2.mix', size: 3 }] }, null, 2),
  );
  writeFileSync(join(previous, 'ra2.mix'), 'old');
  mkdirSync(join(appData, '.gameres-importing'));
  writeFileSync(join(appData, '.gameres-importing', 'ra2.mix'), 'half');

  const run = await runHost({
    dataHome: home,
    env: { KESTRUM_LOG: '1' },
    script: `
      const manifest = await (await fetch('gameres://localhost/manifest.json')).json();
      const ra2 = await (await fetch('gameres://localhost/ra2.mix')).text();
      return { generation: manifest.generation, ra2 };`,
  });
  assert.equal(run.code, 0, run.stderr);
  assert.deepEqual(run.result, { generation: 'import-7', ra2: 'old' });
  assert.match(run.stderr, /\[warn\] Recovered the previous desktop game-resource import after an interrupted commit/);
  assert.ok(existsSync(join(appData, 'gameres', 'ra2.mix')));
  assert.deepEqual(readdirSync(appData).sort(), ['gameres', 'ra2-mod-imports', 'webview']);
});
