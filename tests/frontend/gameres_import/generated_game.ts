// The synthetic game folder (kestrum-gamegen) as the import tests read it:
// generated once per process into a temporary folder.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { repoRoot } from '../frame/engine_node';

let folder: string | undefined;

export function generatedGameFolder(): string {
  if (folder) return folder;
  const tool = join(process.env.KESTRUM_NATIVE_BUILD ?? join(repoRoot, 'build', 'native'), 'bin', 'kestrum-gamegen');
  if (!existsSync(tool)) throw new Error(`missing ${tool}: build the native preset first`);
  folder = mkdtempSync(join(tmpdir(), 'kestrum-gameres-'));
  execFileSync(tool, [folder], { stdio: 'ignore' });
  return folder;
}

// Every file of the generated game: path (relative, "/") → bytes.
export function generatedGameFiles(): Map<string, Uint8Array> {
  const root = generatedGameFolder();
  const files = new Map<string, Uint8Array>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.set(relative(root, path).split('\\').join('/'), new Uint8Array(readFileSync(path)));
    }
  };
  walk(root);
  return files;
}
