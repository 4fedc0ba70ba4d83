// Mod hand-over through the real host: the page imports a folder with the
// bridge, reads a file back through modres, and releases the import; a new
// start of the host forgets every earlier import.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, tempDir } from './lib/harness.mjs';

function makeModFolder() {
  const mod = join(tempDir('kestrum-e2e-mod-'), 'Test Mod');
  mkdirSync(join(mod, 'Art'), { recursive: true });
  writeFileSync(join(mod, 'rules.ini'), '[General]\nName=Test\n');
  writeFileSync(join(mod, 'Art', 'unit.shp'), Buffer.from([1, 2, 3, 4]));
  return mod;
}

test('a folder imported through the bridge is read through modres until the page deletes it', async () => {
  const mod = makeModFolder();
  const run = await runHost({
    script: `
      const host = window.__KESTRUM_HOST__;
      const imported = await host.invoke('import_mod_source', { sourcePaths: [${JSON.stringify(mod)}], sourceKind: 'directory' });
      const url = 'modres://localhost/' + imported.token + '/' + imported.files[1].path.split('/').map(encodeURIComponent).join('/');
      const first = await fetch(url);
      const read = { status: first.status, type: first.headers.get('content-type'), body: await first.text() };
      const nested = await fetch('modres://localhost/' + imported.token + '/Art%2Funit.shp');
      const bytes = [...new Uint8Array(await nested.arrayBuffer())];
      const deleted = await host.invoke('delete_mod_import', { token: imported.token });
      const after = await fetch(url);
      let badToken;
      try { await host.invoke('delete_mod_import', { token: '../x' }); } catch (e) { badToken = e.message; }
      let twoFolders;
      try { await host.invoke('import_mod_source', { sourcePaths: ['/a', '/b'], sourceKind: 'directory' }); } catch (e) { twoFolders = e.message; }
      // Member order is read here: the harness hands the result over without keeping it.
      const members = Object.keys(imported);
      return { imported, members, read, bytes, deleted, after: { status: after.status, body: await after.text() }, badToken, twoFolders };`,
  });
  assert.equal(run.code, 0, run.stderr);
  const r = run.result;
  assert.match(r.imported.token, /^\d+-\d+$/);
  assert.deepEqual(r.members, ['token', 'sourceName', 'files']);
  assert.equal(r.imported.sourceName, 'Test Mod');
  assert.deepEqual(r.imported.files, [
    { path: 'Art/unit.shp', size: 4 },
    { path: 'rules.ini', size: 20 },
  ]);
  assert.deepEqual(r.read, { status: 200, type: 'text/plain; charset=utf-8', body: '[General]\nName=Test\n' });
  assert.deepEqual(r.bytes, [1, 2, 3, 4]);
  assert.equal(r.deleted, null);
  assert.deepEqual(r.after, { status: 404, body: 'Mod import not found' });
  assert.equal(r.badToken, 'Invalid mod import token');
  assert.equal(r.twoFolders, 'Select exactly one mod folder.');
  assert.deepEqual(readdirSync(join(run.appData, 'ra2-mod-imports')), []);
});

test('after a restart an earlier import answers "Mod import not found"', async () => {
  const mod = makeModFolder();
  const first = await runHost({
    script: `return await window.__KESTRUM_HOST__.invoke('import_mod_source', { sourcePaths: [${JSON.stringify(mod)}], sourceKind: 'directory' });`,
  });
  assert.equal(first.code, 0, first.stderr);
  const token = first.result.token;
  assert.ok(existsSync(join(first.appData, 'ra2-mod-imports', token, 'rules.ini')));

  const second = await runHost({
    dataHome: first.dataHome,
    script: `const r = await fetch('modres://localhost/${token}/rules.ini'); return { status: r.status, body: await r.text() };`,
  });
  assert.equal(second.code, 0, second.stderr);
  assert.deepEqual(second.result, { status: 404, body: 'Mod import not found' });
  assert.deepEqual(readdirSync(join(second.appData, 'ra2-mod-imports')), []);
});
