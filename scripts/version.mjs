// The product version, read from the one file that states it: VERSION at the
// repository root. The bundler and the test runner hand it to the page's
// code as __KESTRUM_VERSION__ (frontend/frame/version.ts).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export function readProductVersion(root) {
  const version = readFileSync(join(root, 'VERSION'), 'utf8').trim();
  if (!/^\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?$/.test(version)) {
    throw new Error(`VERSION: "${version}" is not a version (MAJOR.MINOR.PATCH, optionally -pre.release)`);
  }
  return version;
}
