#!/usr/bin/env node
// Peak memory of the desktop host while the page reads a whole game store
// through gameres, many files at once. The host imports a generated game-like
// folder through the bridge, then the page fetches every file of the manifest
// with CONCURRENCY requests in flight, reading each body as a stream and
// dropping it. The peak resident size (VmHWM) of every process of the host is
// sampled from /proc; the figure that matters is the host process itself, the
// web view's own processes are shown for context. A baseline run does the same
// import and reads nothing.
//
//   node tests/bench/gameres_memory.mjs [--dir GAME_DIR] [--mib 1024] [--files 2000] [--concurrency 32]
//
// KESTRUM_E2E_BIN picks the host binary as for the end-to-end tests.
import { parseArgs } from 'node:util';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { e2eBinary, repoRoot, tempDir } from '../e2e/lib/harness.mjs';

const { values } = parseArgs({
  options: {
    dir: { type: 'string' },
    mib: { type: 'string', default: '1024' },
    files: { type: 'string', default: '2000' },
    concurrency: { type: 'string', default: '32' },
  },
});

let gameDir = values.dir;
const generated = !gameDir;
if (generated) {
  gameDir = join(tempDir('kestrum-bench-game-'), 'game');
  execFileSync('node', [join(repoRoot, 'tests', 'bench', 'make_game_folder.mjs'), gameDir, values.mib, values.files],
    { stdio: 'inherit' });
}

function pageScript(read) {
  return `
    const host = window.__KESTRUM_HOST__;
    const imported = await host.invoke('import_game_directory', { sourcePath: ${JSON.stringify(gameDir)} });
    const manifest = await (await fetch('gameres://localhost/')).json();
    let bytes = 0, failures = 0, next = 0;
    const started = performance.now();
    async function worker() {
      while (${read} && next < manifest.files.length) {
        const entry = manifest.files[next++];
        const url = 'gameres://localhost/' + entry.path.split('/').map(encodeURIComponent).join('/');
        const response = await fetch(url);
        if (response.status !== 200) { failures++; continue; }
        const reader = response.body.getReader();
        let got = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          got += value.byteLength;
        }
        if (got !== entry.size) failures++;
        bytes += got;
      }
    }
    await Promise.all(Array.from({ length: ${Number(values.concurrency)} }, worker));
    const ms = performance.now() - started;
    await new Promise((resolve) => setTimeout(resolve, 500));  // let the last sample land
    return { imported, files: manifest.files.length, bytes, failures, ms };`;
}

function readStatus(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) ?? [0, 0])[1]);
    return { name: (text.match(/^Name:\s+(.*)$/m) ?? [0, '?'])[1], hwmKiB: field('VmHWM'), anonKiB: field('RssAnon'),
             ppid: field('PPid') };
  } catch {
    return undefined;
  }
}

// Every process below `root`, by walking /proc's parent links.
function descendants(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const status = readStatus(entry);
    if (status) parents.set(Number(entry), status.ppid);
  }
  const found = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, ppid] of parents) {
      if (!found.has(pid) && found.has(ppid)) found.add(pid), (grew = true);
    }
  }
  return [...found];
}

function run(read) {
  const scriptDir = tempDir('kestrum-bench-script-');
  const scriptFile = join(scriptDir, 'script.js');
  writeFileSync(scriptFile, pageScript(read));
  const home = tempDir('kestrum-bench-home-');
  return new Promise((resolve, reject) => {
    const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', e2eBinary, '--eval', scriptFile, '--timeout', '600'],
      { env: { ...process.env, XDG_DATA_HOME: home }, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const peaks = new Map();  // "name#pid" -> largest VmHWM seen, KiB
    let hostAnonKiB = 0;      // largest anonymous resident size of the host process
    const sampler = setInterval(() => {
      for (const pid of descendants(child.pid)) {
        const status = readStatus(pid);
        if (!status) continue;
        peaks.set(`${status.name}#${pid}`, Math.max(peaks.get(`${status.name}#${pid}`) ?? 0, status.hwmKiB));
        if (status.name === 'kestrum-e2e') hostAnonKiB = Math.max(hostAnonKiB, status.anonKiB);
      }
    }, 50);
    child.on('error', reject);
    child.on('close', (code) => {
      clearInterval(sampler);
      rmSync(home, { recursive: true, force: true });
      rmSync(scriptDir, { recursive: true, force: true });
      if (code !== 0) return reject(new Error(`host exited with ${code}: ${stderr}`));
      const byName = {};
      for (const [key, kib] of peaks) {
        const name = key.split('#')[0];
        byName[name] = Math.max(byName[name] ?? 0, kib);
      }
      resolve({ result: JSON.parse(stdout.trim().split('\n').pop()), peaksMiB: byName, hostAnonKiB });
    });
  });
}

if (!existsSync(e2eBinary)) throw new Error(`missing ${e2eBinary}`);
const mib = (kib) => (kib / 1024).toFixed(1);
for (const [label, read] of [['import only (baseline)', false], ['import + read every file', true]]) {
  const { result, peaksMiB, hostAnonKiB } = await run(read);
  console.log(`${label}: ${result.files} files, ${result.bytes} bytes read in ${result.ms.toFixed(0)} ms, ` +
              `${result.failures} failures, concurrency ${values.concurrency}`);
  for (const [name, kib] of Object.entries(peaksMiB).sort()) {
    if (name.startsWith('kestrum') || name.startsWith('WebKit')) console.log(`  peak RSS ${name}: ${mib(kib)} MiB`);
  }
  console.log(`  largest anonymous RSS sampled in the host: ${mib(hostAnonKiB)} MiB`);
}
if (generated) rmSync(dirname(gameDir), { recursive: true, force: true });
