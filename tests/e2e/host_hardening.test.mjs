// The host under bursts and hostile frames, through the real program: a page
// that reads a whole store at once, and a frame of another origin inside the
// page that tries to command the host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, tempDir } from './lib/harness.mjs';

const kFiles = 40;
const sizeOf = (i) => 1000 + i * 997;
const byteOf = (i, j) => (i * 31 + j * 7) & 255;

function makeGame() {
  const game = join(tempDir('kestrum-burst-'), 'game');
  mkdirSync(game, { recursive: true });
  for (const name of ['language.mix', 'multi.mix', 'ra2.mix']) writeFileSync(join(game, name), name);
  for (let i = 0; i < kFiles; i++) {
    writeFileSync(join(game, `f${i}.bin`), Buffer.from(Array.from({ length: sizeOf(i) }, (_, j) => byteOf(i, j))));
  }
  return game;
}

test('2,000 gameres fetches at once under a 1,024-descriptor limit all arrive whole', async () => {
  const game = makeGame();
  const run = await runHost({
    fdLimit: 1024,
    timeout: 120,
    script: `
      await window.__KESTRUM_HOST__.invoke('import_game_directory', { sourcePath: ${JSON.stringify(game)} });
      const sizeOf = ${sizeOf.toString()};
      const byteOf = ${byteOf.toString()};
      const one = async (k) => {
        const i = k % ${kFiles};
        const response = await fetch('gameres://localhost/f' + i + '.bin');
        const bytes = new Uint8Array(await response.arrayBuffer());
        let bad = response.status !== 200 || bytes.length !== sizeOf(i) ||
                  response.headers.get('content-length') !== String(sizeOf(i));
        for (let j = 0; !bad && j < bytes.length; j++) bad = bytes[j] !== byteOf(i, j);
        return bad ? { k, status: response.status, length: bytes.length } : null;
      };
      const outcomes = await Promise.allSettled(Array.from({ length: 2000 }, (_, k) => one(k)));
      const failures = outcomes.filter((o) => o.status === 'rejected' || o.value !== null)
        .map((o) => o.status === 'rejected' ? String(o.reason) : o.value);
      return { count: outcomes.length, failures: failures.slice(0, 5), failed: failures.length };`,
  });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.result.count, 2000);
  assert.deepEqual(run.result.failures, []);
  assert.equal(run.result.failed, 0);
});

test('a sandboxed frame of opaque origin cannot command the host', async () => {
  const target = tempDir('kestrum-frame-target-');
  writeFileSync(join(target, 'anything.txt'), 'the frame must not import this');
  const run = await runHost({
    script: `
      const frameScript = () => {
        const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestrumHost;
        const report = (value) => parent.postMessage(value, '*');
        if (!handler) return report({ handler: false });
        const tries = [
          { op: 'invoke', command: 'import_mod_source', args: { sourcePaths: [TARGET], sourceKind: 'directory' } },
          { op: 'invoke', command: 'import_mod_source', args: { sourcePaths: [TARGET], sourceKind: 'directory' },
            secret: '0123456789abcdef0123456789abcdef' },
          { op: 'window.isFullscreen' },
        ];
        Promise.allSettled(tries.map((m) => handler.postMessage(m))).then((results) => report({
          handler: true,
          origin: String(window.origin),
          results: results.map((r) => r.status === 'fulfilled' ? 'answered: ' + r.value : 'refused: ' + r.reason.message),
        }));
      };
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      const html = '<script>const TARGET = ' + JSON.stringify(${JSON.stringify(target)}) + ';(' +
        frameScript.toString() + ')()<' + '/script>';
      frame.src = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
      const reported = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data), { once: true }));
      document.body.appendChild(frame);
      const fromFrame = await reported;
      // The page itself still may.
      const own = await window.__KESTRUM_HOST__.window.isFullscreen();
      return { fromFrame, own };`,
  });
  assert.equal(run.code, 0, run.stderr);
  const { fromFrame, own } = run.result;
  assert.equal(
    fromFrame.handler,
    true,
    'the handler is offered to the frame, so the refusal is what protects the host',
  );
  assert.equal(fromFrame.origin, 'null');
  const refused = "refused: Host commands are only available to the application's own pages";
  assert.deepEqual(fromFrame.results, [refused, refused, refused]);
  assert.equal(own, false);
});
