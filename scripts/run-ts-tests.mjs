// Runs the front end's unit tests: every tests/frontend/**/*.test.ts (or .tsx)
// is bundled with esbuild into build/ts-tests and run with Node's test runner.
// Pass file-name fragments to run only matching tests.
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { readdirSync, rmSync, mkdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readProductVersion } from './version.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const testRoot = join(root, 'tests', 'frontend');
// One output folder per run, so that runs side by side don't clobber each other.
const out = join(root, 'build', `ts-tests-${process.pid}`);
const filters = process.argv.slice(2);

function walk(dir) {
  let found = [];
  let entries = [];
  try {
    entries = readdirSync(dir);
  } catch {
    return found;
  }
  for (const name of entries) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found = found.concat(walk(path));
    else if (/\.test\.tsx?$/.test(name)) found.push(path);
  }
  return found;
}

const tests = walk(testRoot).filter((file) => filters.length === 0 || filters.some((f) => file.includes(f)));
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
if (tests.length === 0) {
  rmSync(out, { recursive: true, force: true });
  console.log('# pass 0\n# fail 0');
  process.exit(0);
}
await build({
  entryPoints: tests,
  outdir: out,
  outbase: testRoot,
  outExtension: { '.js': '.mjs' },
  bundle: true,
  format: 'esm',
  platform: 'node',
  target: 'node20',
  packages: 'external',
  sourcemap: 'inline',
  logLevel: 'warning',
  define: {
    'process.env.KESTRUM_ROOT': JSON.stringify(root),
    __KESTRUM_VERSION__: JSON.stringify(readProductVersion(root)),
  },
});
const outputs = tests.map((file) => join(out, relative(testRoot, file).replace(/\.tsx?$/, '.mjs')));
const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', ...outputs], { stdio: 'inherit', cwd: root });
rmSync(out, { recursive: true, force: true });
process.exit(run.status ?? 1);
