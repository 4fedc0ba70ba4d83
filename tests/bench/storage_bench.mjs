// Page storage throughput: write 1 GiB of files and read them back through
// RealFileSystemDir, against the same bytes written and read with the plain
// directory handle API, in the same page, alternating runs. Reported as
// ratios (RealFileSystemDir / plain); the absolute times are only context.
//
//   node tests/bench/storage_bench.mjs [--mib 1024] [--file-mib 16] [--rounds 2] [--only host|chromium]
//
// The desktop host runs under Xvfb like the end-to-end tests
// (KESTRUM_E2E_BIN picks the binary); Chromium is Debian's, headless.
import { parseArgs } from 'node:util';
import { existsSync } from 'node:fs';
import { runHost, tempDir } from '../e2e/lib/harness.mjs';
import { CHROMIUM, inChromium, pageScript, serve } from '../e2e/lib/storage_page.mjs';

const { values } = parseArgs({
  options: {
    mib: { type: 'string', default: '1024' },
    'file-mib': { type: 'string', default: '16' },
    rounds: { type: 'string', default: '2' },
    only: { type: 'string' },
  },
});
const totalMiB = Number(values.mib);
const fileMiB = Number(values['file-mib']);
const rounds = Number(values.rounds);

const BODY = `
  const fileBytes = ${fileMiB} << 20;
  const files = Math.max(1, Math.round(${totalMiB} / ${fileMiB}));
  const data = pattern(fileBytes);
  const opened = await S.openPageStorage(env);
  const root = opened.root;
  const now = () => performance.now();
  const touch = async (blob) => { const b = new Uint8Array(await blob.arrayBuffer()); return b[0] + b[b.length - 1]; };

  async function plain(folderName) {
    const folder = await root.getDirectoryHandle(folderName, { create: true });
    let t = now();
    for (let i = 0; i < files; i++) {
      data[0] = i & 255;
      const handle = await folder.getFileHandle('file' + i + '.bin', { create: true });
      const w = await handle.createWritable();
      await w.write(data);
      await w.close();
    }
    const write = now() - t;
    t = now();
    let check = 0;
    for (let i = 0; i < files; i++) check += await touch(await (await folder.getFileHandle('file' + i + '.bin')).getFile());
    return { write, read: now() - t, check };
  }

  async function wrapped(folderName) {
    const dir = opened.dir;
    let t = now();
    for (let i = 0; i < files; i++) {
      data[0] = i & 255;
      await dir.writeFile(data, folderName + '/File' + i + '.BIN');
    }
    const write = now() - t;
    t = now();
    let check = 0;
    for (let i = 0; i < files; i++) check += await touch(await dir.getRawFile(folderName.toUpperCase() + '/file' + i + '.bin'));
    return { write, read: now() - t, check };
  }

  const runs = { plain: [], wrapped: [] };
  for (let round = 0; round < ${rounds}; round++) {
    // Alternate which goes first, and start every run from an empty folder.
    const order = round % 2 === 0 ? ['plain', 'wrapped'] : ['wrapped', 'plain'];
    for (const which of order) {
      const name = 'bench-' + which;
      const result = which === 'plain' ? await plain(name) : await wrapped(name);
      runs[which].push(result);
      if (which === 'plain') await root.removeEntry(name, { recursive: true });
      else await opened.dir.deleteDirectory(name, true);
    }
  }
  const estimate = await navigator.storage.estimate();
  return { files, fileBytes, runs, quota: estimate.quota };`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function report(where, result) {
  const { runs, files, fileBytes } = result;
  const gib = (files * fileBytes) / 2 ** 30;
  const pick = (which, key) => median(runs[which].map((r) => r[key]));
  for (const r of runs.plain.concat(runs.wrapped))
    if (r.check !== runs.plain[0].check) throw new Error(`${where}: read-back check differs`);
  const line = (key) => {
    const p = pick('plain', key);
    const w = pick('wrapped', key);
    return `${key} ${(w / p).toFixed(3)} (RealFileSystemDir ${(w / 1000).toFixed(2)} s, plain ${(p / 1000).toFixed(2)} s)`;
  };
  const total = (which) => median(runs[which].map((r) => r.write + r.read));
  console.log(`${where}: ${gib.toFixed(2)} GiB in ${files} files, ${runs.plain.length} rounds, medians`);
  console.log(`  ${line('write')}`);
  console.log(`  ${line('read')}`);
  console.log(`  write+read ${(total('wrapped') / total('plain')).toFixed(3)}`);
  const seconds = (r) => `${(r.write / 1000).toFixed(2)}/${(r.read / 1000).toFixed(2)}`;
  console.log(
    `  runs (write/read s): plain ${runs.plain.map(seconds).join(' ')}; RealFileSystemDir ${runs.wrapped.map(seconds).join(' ')}`,
  );
}

if (values.only !== 'chromium') {
  const run = await runHost({ dataHome: tempDir('kestrum-bench-'), script: await pageScript(BODY), timeout: 1200 });
  if (run.code !== 0 || !run.result) throw new Error(`host run failed (${run.code}):\n${run.stderr.slice(-2000)}`);
  report('desktop host (WebKitGTK)', run.result);
}
if (values.only !== 'host') {
  if (!existsSync(CHROMIUM)) throw new Error(`no ${CHROMIUM}`);
  const server = await serve();
  try {
    report('Chromium (headless)', await inChromium(tempDir('kestrum-bench-chromium-'), server, await pageScript(BODY)));
  } finally {
    server.close();
  }
}
