// Helpers for end-to-end tests of the real host: run kestrum-e2e under Xvfb
// with a private XDG_DATA_HOME, evaluate a script in the page, read the result.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
// The product version as its one source, the file VERSION, states it.
export const productVersion = readFileSync(join(repoRoot, 'VERSION'), 'utf8').trim();
export const e2eBinary = process.env.KESTRUM_E2E_BIN ?? join(repoRoot, 'build', 'native', 'bin', 'kestrum-e2e');
export const appId = 'dev.kestrum.Kestrum';

// Temporary folders live until the test process ends.
const madeFolders = [];
process.on('exit', () => {
  for (const dir of madeFolders) rmSync(dir, { recursive: true, force: true });
});

export function tempDir(prefix = 'kestrum-e2e-') {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  madeFolders.push(dir);
  return dir;
}

// Runs kestrum-e2e. `script` is the body of an async function evaluated in the
// page once it has loaded (omit it to run the plain program until `timeout`).
// Resolves with { code, stdout, stderr, result } where result is the parsed JSON.
// `fdLimit` runs the host with both descriptor limits set to it (`ulimit -n`).
export function runHost({ script, snapshot, dataHome, env = {}, timeout = 60, fdLimit } = {}) {
  const home = dataHome ?? tempDir();
  const args = [];
  if (script !== undefined) {
    const file = join(tempDir('kestrum-e2e-script-'), 'script.js');
    writeFileSync(file, script);
    args.push('--eval', file);
  }
  if (snapshot) args.push('--snapshot', snapshot);
  args.push('--timeout', String(timeout));
  return new Promise((resolvePromise, reject) => {
    if (!existsSync(e2eBinary)) {
      reject(new Error(`missing ${e2eBinary}: build the native preset first`));
      return;
    }
    const xvfbArgs = ['-a', '-s', '-screen 0 1920x1080x24', e2eBinary, ...args];
    const [command, commandArgs] =
      fdLimit === undefined
        ? ['xvfb-run', xvfbArgs]
        : ['sh', ['-c', `ulimit -n ${Number(fdLimit)} && exec "$0" "$@"`, 'xvfb-run', ...xvfbArgs]];
    const child = spawn(command, commandArgs, {
      env: { ...process.env, XDG_DATA_HOME: home, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const killer = setTimeout(() => child.kill('SIGKILL'), (timeout + 30) * 1000);
    child.on('error', reject);
    child.on('close', (code) => {
      clearTimeout(killer);
      let result;
      try {
        result = stdout.trim() ? JSON.parse(stdout.trim().split('\n').pop()) : undefined;
      } catch {
        result = undefined;
      }
      resolvePromise({ code, stdout, stderr, result, dataHome: home, appData: join(home, appId) });
    });
  });
}
