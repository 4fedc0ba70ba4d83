#!/usr/bin/env node
// Peak memory of the desktop host while the page reads a whole game store
// through gameres, many files at once. The host imports a generated game-like
// folder through the bridge, then the page fetches every file of the manifest
// with CONCURRENCY requests in flight, reading each body as a stream and
// dropping it. The peak resident size (VmHWM) of every process of the host is
// read from /proc; the figure that matters is the host process itself
// (kestrum-e2e), the web view's own processes are shown for context. A baseline
// run does the same import and reads nothing.
//
//   node tests/bench/gameres_memory.mjs [--dir GAME_DIR] [--mib 1024] [--files 2000]
//        [--concurrency 32[,4,1...]] [--runs 1] [--bin PATH ...] [--env NAME=VALUE ...] [--no-baseline]
//        [--verify]
//
// KESTRUM_E2E_BIN picks the host binary as for the end-to-end tests; --bin
// (repeatable) compares several binaries, run alternately so that load from
// other work on the machine falls on all of them alike. With --runs above 1
// the figures are medians (and the range) over the runs. --env sets a variable
// for the host (repeatable), e.g. --env MALLOC_ARENA_MAX=2.
//
// Besides the kernel's peak (VmHWM) the host's resident size is sampled every
// 50 ms and split as anonymous / file-backed / shared memory at the largest
// sample, so a rise can be told apart from mapped library code. --verify also
// checks every body against the file (an Adler-32 computed on both sides),
// which costs the page some time, so its figures are not comparable.
import { parseArgs } from 'node:util';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { e2eBinary, repoRoot, tempDir } from '../e2e/lib/harness.mjs';

const { values } = parseArgs({
  options: {
    dir: { type: 'string' },
    mib: { type: 'string', default: '1024' },
    files: { type: 'string', default: '2000' },
    concurrency: { type: 'string', default: '32' },
    runs: { type: 'string', default: '1' },
    bin: { type: 'string', multiple: true },
    env: { type: 'string', multiple: true },
    'no-baseline': { type: 'boolean', default: false },
    verify: { type: 'boolean', default: false },
  },
});

const binaries = values.bin?.length ? values.bin : [e2eBinary];
for (const binary of binaries) if (!existsSync(binary)) throw new Error(`missing ${binary}`);
const concurrencies = values.concurrency.split(',').map(Number);
const runs = Math.max(1, Number(values.runs));
const hostEnv = Object.fromEntries(
  (values.env ?? []).map((pair) => {
    const at = pair.indexOf('=');
    if (at <= 0) throw new Error(`--env wants NAME=VALUE, got ${pair}`);
    return [pair.slice(0, at), pair.slice(at + 1)];
  }),
);

let gameDir = values.dir;
const generated = !gameDir;
if (generated) {
  gameDir = join(tempDir('kestrum-bench-game-'), 'game');
  execFileSync('node', [join(repoRoot, 'tests', 'bench', 'make_game_folder.mjs'), gameDir, values.mib, values.files], {
    stdio: 'inherit',
  });
}

// Adler-32 of every file of the folder, by manifest path, for --verify.
function checksums() {
  const sums = {};
  const walk = (dir, prefix) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = prefix ? `${prefix}/${entry.name}` : entry.name;
      if (entry.isDirectory()) {
        walk(join(dir, entry.name), path);
        continue;
      }
      const bytes = readFileSync(join(dir, entry.name));
      let a = 1,
        b = 0;
      for (let i = 0; i < bytes.length; i++) {
        a += bytes[i];
        b += a;
        if ((i & 4095) === 4095) {
          a %= 65521;
          b %= 65521;
        }
      }
      a %= 65521;
      b %= 65521;
      sums[path] = ((b << 16) | a) >>> 0;
    }
  };
  walk(gameDir, '');
  return sums;
}
const expected = values.verify ? checksums() : {};

function pageScript(concurrency) {
  return `
    const expected = ${JSON.stringify(expected)};
    const host = window.__KESTRUM_HOST__;
    const imported = await host.invoke('import_game_directory', { sourcePath: ${JSON.stringify(gameDir)} });
    const manifest = await (await fetch('gameres://localhost/')).json();
    let bytes = 0, failures = 0, next = 0;
    const started = performance.now();
    async function worker() {
      while (next < manifest.files.length) {
        const entry = manifest.files[next++];
        const url = 'gameres://localhost/' + entry.path.split('/').map(encodeURIComponent).join('/');
        const response = await fetch(url);
        if (response.status !== 200) { failures++; continue; }
        const reader = response.body.getReader();
        let got = 0, a = 1, b = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          got += value.byteLength;
          if (${values.verify}) {
            for (let i = 0; i < value.length; i++) {
              a += value[i]; b += a;
              if ((i & 4095) === 4095) { a %= 65521; b %= 65521; }  // chunks can be megabytes
            }
            a %= 65521; b %= 65521;
          }
        }
        if (got !== entry.size) failures++;
        if (${values.verify} && ((b << 16) | a) >>> 0 !== expected[entry.path]) failures++;
        bytes += got;
      }
    }
    await Promise.all(Array.from({ length: ${concurrency} }, worker));
    const ms = performance.now() - started;
    await new Promise((resolve) => setTimeout(resolve, 500));  // let the last sample land
    return { imported, files: manifest.files.length, bytes, failures, ms };`;
}

function readStatus(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) ?? [0, 0])[1]);
    return {
      name: (text.match(/^Name:\s+(.*)$/m) ?? [0, '?'])[1],
      hwmKiB: field('VmHWM'),
      rssKiB: field('VmRSS'),
      anonKiB: field('RssAnon'),
      fileKiB: field('RssFile'),
      shmemKiB: field('RssShmem'),
      threads: field('Threads'),
      ppid: field('PPid'),
    };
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
      if (!found.has(pid) && found.has(ppid)) (found.add(pid), (grew = true));
    }
  }
  return [...found];
}

// One host run; concurrency 0 imports and reads nothing.
function run(binary, concurrency) {
  const scriptDir = tempDir('kestrum-bench-script-');
  const scriptFile = join(scriptDir, 'script.js');
  writeFileSync(
    scriptFile,
    concurrency > 0 ? pageScript(concurrency) : pageScript(0).replace('while (next', 'while (false && next'),
  );
  const home = tempDir('kestrum-bench-home-');
  return new Promise((resolve, reject) => {
    const child = spawn(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1920x1080x24', binary, '--eval', scriptFile, '--timeout', '600'],
      { env: { ...process.env, ...hostEnv, XDG_DATA_HOME: home }, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const hostName = basename(binary).slice(0, 15); // as the kernel shortens it in /proc/PID/status
    const peaks = new Map(); // "name#pid" -> largest VmHWM seen, KiB
    let host = { rssKiB: 0, anonKiB: 0, fileKiB: 0, shmemKiB: 0 }; // the host at its largest sampled RSS
    let hostThreads = 0;
    const sampler = setInterval(() => {
      for (const pid of descendants(child.pid)) {
        const status = readStatus(pid);
        if (!status) continue;
        peaks.set(`${status.name}#${pid}`, Math.max(peaks.get(`${status.name}#${pid}`) ?? 0, status.hwmKiB));
        if (status.name === hostName) {
          if (status.rssKiB > host.rssKiB) host = status;
          hostThreads = Math.max(hostThreads, status.threads);
        }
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
      const result = JSON.parse(stdout.trim().split('\n').pop());
      if (concurrency > 0 && (result.failures !== 0 || result.files === 0)) {
        return reject(new Error(`${result.failures} of ${result.files} files read wrong`));
      }
      resolve({ result, peaksKiB: byName, hostKiB: byName[hostName] ?? 0, host, hostThreads });
    });
  });
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const mib = (kib) => (kib / 1024).toFixed(1);
const summary = (list) =>
  list.length > 1
    ? `${mib(median(list))} MiB (${mib(Math.min(...list))}–${mib(Math.max(...list))})`
    : `${mib(list[0])} MiB`;

// label -> list of samples; runs alternate between binaries and concurrencies.
const table = new Map();
const cases = values['no-baseline'] ? concurrencies : [0, ...concurrencies];
for (let round = 0; round < runs; ++round) {
  for (const concurrency of cases) {
    for (const binary of binaries) {
      const { result, peaksKiB, hostKiB, host, hostThreads } = await run(binary, concurrency);
      const key = `${binary}\t${concurrency}`;
      if (!table.has(key))
        table.set(key, { hwm: [], anon: [], file: [], shmem: [], web: [], net: [], ms: [], threads: [] });
      const row = table.get(key);
      row.hwm.push(hostKiB);
      row.anon.push(host.anonKiB);
      row.file.push(host.fileKiB);
      row.shmem.push(host.shmemKiB);
      row.web.push(peaksKiB.WebKitWebProces ?? 0);
      row.net.push(peaksKiB.WebKitNetworkPr ?? 0);
      row.ms.push(result.ms);
      row.threads.push(hostThreads);
      console.error(
        `round ${round + 1}/${runs} ${binary} concurrency ${concurrency}: host peak ` +
          `${mib(hostKiB)} MiB, ${result.bytes} bytes in ${result.ms.toFixed(0)} ms`,
      );
    }
  }
}

console.log(`${runs} run(s) each, ${gameDir}${Object.keys(hostEnv).length ? `, env ${JSON.stringify(hostEnv)}` : ''}`);
for (const binary of binaries) {
  console.log(binary);
  for (const concurrency of cases) {
    const row = table.get(`${binary}\t${concurrency}`);
    const label = concurrency === 0 ? 'import only (baseline)' : `${concurrency} in flight`;
    console.log(
      `  ${label}: host peak RSS ${summary(row.hwm)}; at the largest sample anon ${summary(row.anon)}, ` +
        `file ${summary(row.file)}, shmem ${summary(row.shmem)}; threads ≤ ${Math.max(...row.threads)}; ` +
        `web process ${summary(row.web)}, network process ${summary(row.net)}` +
        (concurrency > 0 ? `; ${(median(row.ms) / 1000).toFixed(1)} s` : ''),
    );
  }
}
if (generated) rmSync(dirname(gameDir), { recursive: true, force: true });
