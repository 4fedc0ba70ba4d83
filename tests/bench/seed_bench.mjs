#!/usr/bin/env node
// The seed of page storage from the host's store, in the real host, against
// the plain way in the same run: fetch every file of the store over gameres
// and write it with the storage API (a body piped into a writable stream).
// Prints the time ratio and the web process's peak resident size during
// each, per store size; the seed's peak must not grow with the store.
//
//   node tests/bench/seed_bench.mjs [--mib 1024,2048] [--files 300] [--equal]
//
// --equal makes the store of equal 16 MiB files instead of a game-like mix
// (whose largest files grow with the store), to tell the store's size from
// the largest file's.
//
// The store is written straight into a fresh data folder (a manifest and the
// files of tests/bench/make_game_folder.mjs). Run 1 boots the program, which
// seeds and reloads once; the seed's time is the time between the two page
// loads. Run 2, on the same data
// folder, copies nothing on boot and then does the plain copy into its own
// folder, timed in the page.
import { parseArgs } from 'node:util';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { randomBytes } from 'node:crypto';
import { appId, e2eBinary, repoRoot, tempDir } from '../e2e/lib/harness.mjs';

const { values } = parseArgs({
  options: {
    mib: { type: 'string', default: '1024,2048' },
    files: { type: 'string', default: '300' },
    equal: { type: 'boolean', default: false },
  },
});

function equalFiles(folder, mib) {
  const chunk = randomBytes(16 * 1024 * 1024);
  for (const name of ['ra2.mix', 'language.mix', 'multi.mix'])
    writeFileSync(join(folder, name), chunk.subarray(0, 1024));
  for (let i = 0; i < mib / 16; i++) writeFileSync(join(folder, `part${String(i).padStart(3, '0')}.mix`), chunk);
}

function store(mib) {
  const home = tempDir('kestrum-seed-bench-');
  const folder = join(home, 'game');
  if (values.equal) {
    mkdirSync(folder, { recursive: true });
    equalFiles(folder, mib);
  } else {
    execFileSync(
      'node',
      [join(repoRoot, 'tests', 'bench', 'make_game_folder.mjs'), folder, String(mib), values.files],
      { stdio: 'ignore' },
    );
  }
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.push({ path: relative(folder, path), size: statSync(path).size });
    }
  };
  walk(folder);
  // The smallest file first: its copy is the part of the seed the timing cannot see.
  files.sort((a, b) => a.size - b.size);
  // Without ra2.mix in the manifest the boots after the copy stop at the
  // dialog instead of mounting the (random) archives, so the peaks are those
  // of the copies.
  const listed = files.filter((file) => file.path !== 'ra2.mix');
  const target = join(home, appId, 'gameres');
  mkdirSync(join(home, appId), { recursive: true });
  renameSync(folder, target);
  writeFileSync(join(target, 'manifest.json'), JSON.stringify({ generation: 'import-1', files: listed }, null, 2));
  return { home, files: listed };
}

function statusOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) ?? [0, 0])[1]);
    return { name: (text.match(/^Name:\s+(.*)$/m) ?? [0, '?'])[1], ppid: field('PPid'), rssKiB: field('VmRSS') };
  } catch {
    return undefined;
  }
}

function descendants(root) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const status = statusOf(entry);
    if (status) all.push({ pid: Number(entry), ...status });
  }
  const out = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all)
      if (!out.has(p.pid) && out.has(p.ppid)) {
        out.add(p.pid);
        grew = true;
      }
  }
  return all.filter((p) => out.has(p.pid));
}

// Runs the host with `script`; the web process's largest resident size, sampled every 50 ms.
function run(home, script) {
  const file = join(tempDir('kestrum-seed-script-'), 'script.js');
  writeFileSync(file, script);
  return new Promise((resolve, reject) => {
    const child = spawn(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1280x720x24', e2eBinary, '--eval', file, '--timeout', '900'],
      { env: { ...process.env, XDG_DATA_HOME: home }, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let stdout = '',
      stderr = '',
      peakKiB = 0;
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const sampler = setInterval(() => {
      for (const p of descendants(child.pid))
        if (p.name.startsWith('WebKitWebProces')) peakKiB = Math.max(peakKiB, p.rssKiB);
    }, 50);
    child.on('error', reject);
    child.on('close', (code) => {
      clearInterval(sampler);
      if (code !== 0) return reject(new Error(`host exited ${code}: ${stderr}`));
      resolve({ result: JSON.parse(stdout.trim().split('\n').pop()), peakMiB: peakKiB / 1024 });
    });
  });
}

// The seed runs in load 1 and ends with the reload: the time between the two
// loads' time origins is the seed (plus the few milliseconds the page takes
// to reach it, which count against the seed).
const SEEDED = `
  if (__kestrumLoad === 1) {
    sessionStorage.setItem('benchLoad1', String(performance.timeOrigin));
    await new Promise(() => {});
  }
  await window.__KESTRUM_PAGE__.ready;
  const first = Number(sessionStorage.getItem('benchLoad1'));
  if (!first) throw new Error('the seed ended before the first load could be timed');
  return { ms: performance.timeOrigin - first, load: __kestrumLoad };`;

const PLAIN = `
  await window.__KESTRUM_PAGE__.ready;
  const manifest = await (await fetch('gameres://localhost/manifest.json')).json();
  const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('bench-plain', { create: true });
  const started = performance.now();
  for (const entry of manifest.files) {
    const parts = entry.path.split('/');
    let dir = root;
    for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
    const response = await fetch('gameres://localhost/' + parts.map(encodeURIComponent).join('/'), { cache: 'no-store' });
    await response.body.pipeTo(await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable());
  }
  return { ms: performance.now() - started, load: __kestrumLoad };`;

console.log('store      seed s   plain s   ratio   seed peak MiB   plain-run peak MiB');
for (const mib of values.mib.split(',').map(Number)) {
  const { home } = store(mib);
  const seeded = await run(home, SEEDED);
  const plain = await run(home, PLAIN);
  if (seeded.result.load !== 2 || plain.result.load !== 1)
    throw new Error('expected one reload after the seed and none on the next start');
  const ratio = seeded.result.ms / plain.result.ms;
  console.log(
    `${String(mib).padStart(5)} MiB ${(seeded.result.ms / 1000).toFixed(2).padStart(8)} ${(plain.result.ms / 1000).toFixed(2).padStart(9)} ${ratio.toFixed(2).padStart(7)} ${seeded.peakMiB.toFixed(0).padStart(15)} ${plain.peakMiB.toFixed(0).padStart(20)}`,
  );
  rmSync(home, { recursive: true, force: true });
}
