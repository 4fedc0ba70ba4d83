// Shared helpers for running the page in headless Debian Chromium through
// playwright-core: a small static server over a built front end (with
// per-test overrides of single files) and a browser with the project's flags
// and a fresh profile.
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { chromium } from 'playwright-core';
import { repoRoot } from './harness.mjs';

export const chromiumPath = process.env.KESTRUM_CHROMIUM ?? '/usr/bin/chromium';
export const haveChromium = existsSync(chromiumPath);
export const frontendDist = process.env.KESTRUM_FRONTEND_DIST ?? join(repoRoot, 'build', 'frontend-dist');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.ini': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves `root` on 127.0.0.1. `overrides` maps a URL path to replacement
// text, or to null for "not found". Resolves with { url, close }.
export function serveStatic(root = frontendDist, overrides = {}) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://localhost').pathname);
    const name = path === '/' ? '/index.html' : path;
    if (Object.hasOwn(overrides, name)) {
      const body = overrides[name];
      if (body === null) {
        res.writeHead(404).end('not found');
      } else {
        res.writeHead(200, { 'content-type': TYPES[extname(name)] ?? 'application/octet-stream' }).end(body);
      }
      return;
    }
    const file = normalize(join(root, name));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((done) => server.close(() => done())) });
    });
  });
}

const FLAGS = [
  '--disable-gpu',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// A headless Chromium with a fresh profile. Resolves with the browser
// context; close it when done. The sandbox is off only when running as root.
export async function launchChromium({ viewport = { width: 1280, height: 720 } } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'kestrum-chromium-'));
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: FLAGS,
    viewport,
  });
}

// Opens `url` in a new page and collects the console while it runs.
export async function openPage(context, url) {
  const page = await context.newPage();
  const console = [];
  page.on('console', (message) => console.push(`${message.type()} ${message.text()}`));
  page.on('pageerror', (error) => console.push(`pageerror ${error.message}`));
  await page.goto(url);
  return { page, console };
}
