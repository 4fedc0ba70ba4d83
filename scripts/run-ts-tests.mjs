// Runs the front end's unit tests: every tests/frontend/**/*.test.ts (or .tsx)
// is bundled with esbuild into build/ts-tests and run with Node's test runner.
//
//   node scripts/run-ts-tests.mjs [FRAGMENT...] [--filter TEXT]
//
// FRAGMENTs pick the test files whose path contains one of them; --filter
// runs only the tests whose name contains TEXT. Either one matching nothing
// is an error, not an empty pass.
import { build } from 'esbuild';
import { spawn } from 'node:child_process';
import { readdirSync, rmSync, mkdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readProductVersion } from './version.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const testRoot = join(root, 'tests', 'frontend');
// One output folder per run, so that runs side by side don't clobber each other.
const out = join(root, 'build', `ts-tests-${process.pid}`);
const args = process.argv.slice(2);
const filters = [];
let nameFilter = '';
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--filter' && i + 1 < args.length) nameFilter = args[++i];
  else if (args[i].startsWith('--filter=')) nameFilter = args[i].slice('--filter='.length);
  else filters.push(args[i]);
}

// Browser globals the page's code and the fakes use that Node 18 (Debian
// 12's own) does not define; later Node versions have them and keep theirs.
const node18Globals = `
import { File as __KestrumFile } from 'node:buffer';
globalThis.File ??= __KestrumFile;
globalThis.CustomEvent ??= class CustomEvent extends Event {
  constructor(type, init = {}) { super(type, init); this.detail = init.detail ?? null; }
};
`;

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
  const what = filters.length
    ? `no test file under tests/frontend matches ${filters.map((f) => `"${f}"`).join(', ')}`
    : 'no test files under tests/frontend';
  console.error(`run-ts-tests: ${what}`);
  process.exit(1);
}
await build({
  entryPoints: tests,
  outdir: out,
  outbase: testRoot,
  outExtension: { '.js': '.mjs' },
  bundle: true,
  format: 'esm',
  platform: 'node',
  target: 'node18',
  banner: { js: node18Globals },
  packages: 'external',
  sourcemap: 'inline',
  logLevel: 'warning',
  define: {
    'process.env.KESTRUM_ROOT': JSON.stringify(root),
    __KESTRUM_VERSION__: JSON.stringify(readProductVersion(root)),
  },
});
const outputs = tests.map((file) => join(out, relative(testRoot, file).replace(/\.tsx?$/, '.mjs')));
const escaped = nameFilter.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
const runnerArgs = ['--test', '--test-reporter=spec', ...(nameFilter ? [`--test-name-pattern=${escaped}`] : [])];
// The output is passed through as it comes and kept, to tell a name filter
// that matched nothing (the runner itself calls that a pass).
const child = spawn(process.execPath, [...runnerArgs, ...outputs], {
  stdio: ['inherit', 'pipe', 'inherit'],
  cwd: root,
});
let report = '';
child.stdout.on('data', (chunk) => {
  report += chunk;
  process.stdout.write(chunk);
});
const status = await new Promise((resolveStatus) => child.on('close', (code) => resolveStatus(code ?? 1)));
rmSync(out, { recursive: true, force: true });
if (status === 0 && nameFilter && /^(ℹ|#) pass 0$/m.test(report) && /^(ℹ|#) fail 0$/m.test(report)) {
  console.error(`run-ts-tests: no front-end test name contains "${nameFilter}"`);
  process.exit(1);
}
process.exit(status);
