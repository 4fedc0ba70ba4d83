// What the command-line tool tests share: where the built tools are, running
// the inspector, a generated game folder per test file, and reading PNG sizes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
export const inspector = join(binDir, 'kestrum-data');
export const generator = join(binDir, 'kestrum-gamegen');

export const run = (...args) => spawnSync(inspector, args, { encoding: 'utf8' });

// A temporary folder holding a freshly generated game at `game`; `remove`
// deletes it. Fails when the tools were not built.
export function generatedGame(prefix) {
  assert.ok(existsSync(inspector), `missing ${inspector}`);
  const work = mkdtempSync(join(tmpdir(), prefix));
  const game = join(work, 'game');
  const g = spawnSync(generator, [game], { encoding: 'utf8' });
  assert.equal(g.status, 0, g.stderr);
  return { work, game, remove: () => rmSync(work, { recursive: true, force: true }) };
}

// Width and height from a PNG's IHDR chunk, after checking the signature and
// that the picture is RGBA.
export function pngSize(path) {
  const bytes = readFileSync(path);
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
  assert.equal(bytes[25], 6, 'RGBA colour type');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}
