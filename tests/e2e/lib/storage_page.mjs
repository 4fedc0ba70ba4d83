// Running the page storage modules in a real page: a bundle of
// frontend/frame/storage made for the test, a page script around it, and
// headless Chromium on a tiny local server (for tests and benchmarks).
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { extname, join } from 'node:path';
import { build } from 'esbuild';
import { repoRoot } from './harness.mjs';

export const CHROMIUM = process.env.KESTRUM_CHROMIUM ?? '/usr/bin/chromium';

let bundlePromise;
export function storageBundle() {
  bundlePromise ??= build({
    stdin: { contents: "export * from './frontend/frame/storage/index.ts';", resolveDir: repoRoot, loader: 'ts' },
    bundle: true,
    format: 'iife',
    globalName: '__kestrumStorage',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
  }).then((r) => r.outputFiles[0].text);
  return bundlePromise;
}

// A page script: the bundle, a recording environment, then `body`.
export async function pageScript(body) {
  return `${await storageBundle()}
    // In the real host the page boots beside the script and opens storage
    // itself (its check file comes and goes): let the boot settle first.
    if (globalThis.__KESTRUM_PAGE__ && globalThis.__KESTRUM_PAGE__.ready) await globalThis.__KESTRUM_PAGE__.ready;
    const S = __kestrumStorage;
    const logs = [];
    const env = S.browserEnvironment();
    env.log = {
      info: (m) => logs.push(m),
      warn: (m, e) => logs.push('warn: ' + m + (e ? ' ' + e.name + ': ' + e.message : '')),
      error: (m, e) => logs.push('error: ' + m + (e ? ' ' + e.name + ': ' + e.message : '')),
    };
    const pattern = (n) => { const b = new Uint8Array(n); for (let i = 0; i < n; i++) b[i] = (i * 31 + 7) & 255; return b; };
    const sum = async (blob) => { const b = new Uint8Array(await blob.arrayBuffer()); let s = 0; for (let i = 0; i < b.length; i++) s = (s * 33 + b[i]) >>> 0; return s; };
    ${body}`;
}

const TYPES = {
  '.mjs': 'text/javascript',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.html': 'text/html',
};

// A blank page on 127.0.0.1 (a secure context, as storage needs), and the
// files of `staticDir` (a built front end, for the engine module) beside it.
export function serve(staticDir) {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    if (path === '/' || path === '/index.html') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>storage</title><body></body>');
      return;
    }
    const file = staticDir && /^\/[\w.-]+$/.test(path) ? join(staticDir, path.slice(1)) : undefined;
    if (file && existsSync(file)) {
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(readFileSync(file));
      return;
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export async function inChromium(userDataDir, server, script) {
  const { chromium } = await import('playwright-core');
  const args = [
    '--disable-gpu',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ];
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args,
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    return await page.evaluate(`(async () => { ${script} })()`);
  } finally {
    await context.close();
  }
}
