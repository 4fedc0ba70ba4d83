#!/usr/bin/env node
// Unpacking a game-sized 7z in the page against `7zz x` of the same archive
// natively, side by side. The archive is made from a generated game-like
// folder (tests/bench/make_game_folder.mjs); the page is headless Chromium on
// a loopback server, running the unpacker with the reader's binary served as
// the host serves it. Time: the page's unpack (the archive already in a Blob,
// as a picked file is) against the native extraction to a temporary folder,
// medians over the runs, taken alternately. Memory: the renderer's resident
// size while unpacking, sampled every 25 ms, less its size just before, as a
// ratio to the archive's size (the page holds the archive's copy in the
// reader and the unpacked files, so about 2 to 2.5 plus the reader is the
// expectation).
//
//   node tests/bench/unpack_bench.mjs [--mib 300] [--files 600] [--runs 3] [--archive FILE.7z] [--host]
//
// --host also unpacks in the desktop host's web view (kestrum-e2e under Xvfb,
// the reader from the embedded table); its memory is the web process's.
// Needs /usr/bin/7zz (Debian's 7zip package) and Debian's Chromium.
import { parseArgs } from 'node:util';
import { execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync, rmSync, statSync, createReadStream } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { e2eBinary, repoRoot, tempDir } from '../e2e/lib/harness.mjs';
import { launchChromium, haveChromium, chromiumPath } from '../e2e/lib/browser.mjs';

const { values } = parseArgs({
  options: {
    mib: { type: 'string', default: '300' },
    files: { type: 'string', default: '600' },
    runs: { type: 'string', default: '3' },
    archive: { type: 'string' },
    host: { type: 'boolean', default: false },
  },
});
const SEVEN_ZIP = '/usr/bin/7zz';
if (!existsSync(SEVEN_ZIP)) throw new Error(`missing ${SEVEN_ZIP}: apt-get install 7zip`);
if (!haveChromium) throw new Error(`missing ${chromiumPath}`);
const runs = Math.max(1, Number(values.runs));

let archive = values.archive;
if (!archive) {
  const dir = tempDir('kestrum-unpack-bench-');
  const game = join(dir, 'game');
  execFileSync('node', [join(repoRoot, 'tests', 'bench', 'make_game_folder.mjs'), game, values.mib, values.files], {
    stdio: 'inherit',
  });
  archive = join(dir, 'game.7z');
  // The folder's files are random bytes: LZMA2 at its fastest level is what
  // a game archive of incompressible data costs to decode.
  execFileSync(SEVEN_ZIP, ['a', '-t7z', '-mx=1', '-bso0', '-bsp0', archive, 'game'], { cwd: dir, stdio: 'inherit' });
  rmSync(game, { recursive: true, force: true });
}
const archiveBytes = statSync(archive).size;

function nativeRun() {
  const out = tempDir('kestrum-unpack-native-');
  const started = process.hrtime.bigint();
  const run = spawnSync(SEVEN_ZIP, ['x', '-y', '-bso0', '-bsp0', `-o${out}`, archive]);
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0) throw new Error(`7zz x failed: ${run.stderr}`);
  let files = 0;
  const walk = (d) => {
    for (const e of readdirSync(d, { withFileTypes: true })) e.isDirectory() ? walk(join(d, e.name)) : files++;
  };
  walk(out);
  rmSync(out, { recursive: true, force: true });
  return { ms, files };
}

const bundle = (
  await build({
    stdin: { contents: "export * from './frontend/frame/pickers/index.ts';", resolveDir: repoRoot, loader: 'ts' },
    bundle: true,
    format: 'esm',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
    external: ['module', 'fs', 'path', 'url', 'crypto'],
  })
).outputFiles[0].text;
const wasm = readFileSync(join(repoRoot, 'node_modules', '7z-wasm', '7zz.wasm'));
const server = createServer((req, res) => {
  const path = new URL(req.url, 'http://127.0.0.1').pathname;
  if (path === '/') return res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><body></body>');
  if (path === '/page.mjs')
    return res.writeHead(200, { 'content-type': 'text/javascript', 'access-control-allow-origin': '*' }).end(bundle);
  if (path === '/7zz.wasm') return res.writeHead(200, { 'content-type': 'application/wasm' }).end(wasm);
  if (path === '/game.7z') {
    res.writeHead(200, {
      'content-type': 'application/octet-stream',
      'content-length': archiveBytes,
      'access-control-allow-origin': '*',
    });
    return createReadStream(archive).pipe(res);
  }
  return res.writeHead(404).end();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

function status(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8');
    const kib = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) ?? [0, 0])[1]);
    return { ppid: kib('PPid'), rss: kib('VmRSS') * 1024 };
  } catch {
    return undefined;
  }
}

// The processes among this process's descendants whose command line has `marker`.
function descendantsWith(marker) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) if (/^\d+$/.test(entry)) parents.set(Number(entry), status(entry)?.ppid);
  const below = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parents) if (!below.has(pid) && below.has(ppid)) (below.add(pid), (grew = true));
  }
  return [...below].filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(marker);
    } catch {
      return false;
    }
  });
}

const rssOf = (marker) => descendantsWith(marker).reduce((sum, pid) => sum + (status(pid)?.rss ?? 0), 0);
const rendererRss = () => rssOf('--type=renderer');

async function pageRun() {
  const context = await launchChromium();
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.evaluate(`(async () => {
      window.M = await import('/page.mjs');
      window.blob = await (await fetch('/game.7z')).blob();
    })()`);
    await page.waitForTimeout(500);
    const before = rendererRss();
    let peak = before;
    const sampler = setInterval(() => (peak = Math.max(peak, rendererRss())), 25);
    const result = await page.evaluate(`(async () => {
      const started = performance.now();
      const source = await M.unpackArchives(M.pickedFilesSource('archives', 'game.7z', [{ path: 'game.7z', file: blob }]));
      const ms = performance.now() - started;
      const bytes = source.files.reduce((sum, f) => sum + f.size, 0);
      window.kept = source;
      return { ms, files: source.files.length, bytes };
    })()`);
    clearInterval(sampler);
    return { ...result, before, peak };
  } finally {
    await context.close();
  }
}

// The same unpack in the host's web view. The web process is sampled all
// along; the page says when the unpack started, so the size just before it
// is the baseline.
async function hostRun() {
  const script = join(tempDir('kestrum-unpack-host-'), 'script.js');
  writeFileSync(
    script,
    `
    const M = await import('${url}page.mjs');
    const blob = await (await fetch('${url}game.7z')).blob();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const startedAt = Date.now();
    const started = performance.now();
    const source = await M.unpackArchives(M.pickedFilesSource('archives', 'game.7z', [{ path: 'game.7z', file: blob }]));
    const ms = performance.now() - started;
    window.kept = source;
    await new Promise((resolve) => setTimeout(resolve, 300));
    return { ms, startedAt, files: source.files.length, bytes: source.files.reduce((sum, f) => sum + f.size, 0) };`,
  );
  const samples = [];
  const sampler = setInterval(() => samples.push([Date.now(), rssOf('WebKitWebProcess')]), 25);
  const child = spawn(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1920x1080x24', e2eBinary, '--eval', script, '--timeout', '600'],
    { env: { ...process.env, XDG_DATA_HOME: tempDir('kestrum-unpack-home-') }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const code = await new Promise((resolve) => child.on('close', resolve));
  clearInterval(sampler);
  if (code !== 0) throw new Error(`host exited with ${code}: ${stderr}`);
  const result = JSON.parse(stdout.trim().split('\n').pop());
  const before = samples.filter(([t]) => t < result.startedAt).at(-1)?.[1] ?? 0;
  const peak = Math.max(...samples.filter(([t]) => t >= result.startedAt).map(([, rss]) => rss));
  return { ...result, before, peak };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (bytes) => (bytes / 1048576).toFixed(1);
const natives = [];
const pages = [];
const hosts = [];
for (let i = 0; i < runs; i++) {
  natives.push(nativeRun());
  pages.push(await pageRun());
  const p = pages.at(-1);
  let line =
    `run ${i + 1}: native ${natives.at(-1).ms.toFixed(0)} ms, page ${p.ms.toFixed(0)} ms, ` +
    `renderer ${mib(p.before)} -> ${mib(p.peak)} MiB`;
  if (values.host) {
    hosts.push(await hostRun());
    const h = hosts.at(-1);
    line += `; host ${h.ms.toFixed(0)} ms, web process ${mib(h.before)} -> ${mib(h.peak)} MiB`;
  }
  console.log(line);
}
server.close();

const last = pages.at(-1);
if (last.files !== natives.at(-1).files)
  throw new Error(`page unpacked ${last.files} files, 7zz ${natives.at(-1).files}`);
const nativeMs = median(natives.map((r) => r.ms));
const pageMs = median(pages.map((r) => r.ms));
const grown = median(pages.map((r) => r.peak - r.before));
console.log(`archive ${mib(archiveBytes)} MiB, ${last.files} files, ${mib(last.bytes)} MiB unpacked`);
console.log(`7zz x (native): ${nativeMs.toFixed(0)} ms; page: ${pageMs.toFixed(0)} ms`);
console.log(`renderer growth while unpacking: ${mib(grown)} MiB`);
console.log(`ratio time page/native: ${(pageMs / nativeMs).toFixed(2)}`);
console.log(`ratio memory renderer-growth/archive: ${(grown / archiveBytes).toFixed(2)}`);
if (values.host) {
  const hostMs = median(hosts.map((r) => r.ms));
  const hostGrown = median(hosts.map((r) => r.peak - r.before));
  if (hosts.at(-1).files !== last.files)
    throw new Error(`the host unpacked ${hosts.at(-1).files} files, the page ${last.files}`);
  console.log(`host web view: ${hostMs.toFixed(0)} ms; web process growth while unpacking: ${mib(hostGrown)} MiB`);
  console.log(`ratio time host/native: ${(hostMs / nativeMs).toFixed(2)}`);
  console.log(`ratio memory web-process-growth/archive: ${(hostGrown / archiveBytes).toFixed(2)}`);
}
