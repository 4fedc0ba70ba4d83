// Shared pieces of the game-import end-to-end tests: a generated game folder
// (kestrum-gamegen) and page scripts that drive the boot across reloads.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, tempDir } from './harness.mjs';

export const gamegenBinary =
  process.env.KESTRUM_GAMEGEN_BIN ?? join(repoRoot, 'build', 'native', 'bin', 'kestrum-gamegen');

export function generatedGame(extraArgs = []) {
  if (!existsSync(gamegenBinary)) throw new Error(`missing ${gamegenBinary}: build the native preset first`);
  const folder = join(tempDir('kestrum-game-'), 'Game');
  execFileSync(gamegenBinary, [folder, ...extraArgs], { stdio: 'ignore' });
  return folder;
}

// Snapshots are kept under build/e2e-snapshots for a person to look at.
export function snapshotPath(name) {
  const dir = process.env.KESTRUM_SNAPSHOT_DIR ?? join(repoRoot, 'build', 'e2e-snapshots');
  mkdirSync(dir, { recursive: true });
  return join(dir, name);
}

// Page-script helpers: poll for a condition, list page storage, the log.
export const PAGE_HELPERS = `
  const page = window.__KESTRUM_PAGE__;
  const until = async (f, ms = 20000) => {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
      const v = await f();
      if (v) return v;
    }
    throw new Error('timed out waiting for ' + f);
  };
  const stored = async () => {
    const out = {};
    const walk = async (dir, prefix) => {
      for await (const [name, handle] of dir.entries()) {
        if (handle.kind === 'file') out[prefix + name] = (await handle.getFile()).size;
        else await walk(handle, prefix + name + '/');
      }
    };
    await walk(await navigator.storage.getDirectory(), '');
    return out;
  };
  const modified = async () => {
    const out = {};
    for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
      if (handle.kind === 'file') out[name] = (await handle.getFile()).lastModified;
    }
    return out;
  };
  const journal = () => page.log().map((r) => r.level + ' ' + r.message);
  // The boot's stop in this load; a seed that reloads never comes back.
  const settled = async () => {
    const info = await page.ready;
    if (info.state === 'reloading') await new Promise(() => {});
    return info;
  };
`;
