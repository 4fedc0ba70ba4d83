// Pictures in a real page: the engine module in headless Chromium draws the
// generated game's splash sprite (glsl.shp with gls.pal) and a menu picture,
// encodes them as PNG through the canvas, and the PNGs hold exactly the
// pixels that the native inspector's PNGs hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import { repoRoot, tempDir } from './lib/harness.mjs';
import { frontendDist, launchChromium, openPage, serveStatic } from './lib/browser.mjs';

const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');

function tool(name, ...args) {
  const path = join(binDir, name);
  assert.ok(existsSync(path), `missing ${path}: build the native preset first`);
  const r = spawnSync(path, args, { encoding: 'utf8' });
  assert.equal(r.status, 0, `${name} ${args.join(' ')}: ${r.stderr}`);
}

async function imagesBundle() {
  const r = await build({
    stdin: { contents: "export * from './frontend/engine/images.ts';", resolveDir: repoRoot, loader: 'ts' },
    bundle: true,
    format: 'iife',
    globalName: '__kestrumImages',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
  });
  return r.outputFiles[0].text;
}

// Evaluated in the page: decodes both pictures, encodes each as PNG, and
// compares the decoded PNG pixels with the native ones.
const COMPARE = `(async () => {
  const I = window.__kestrumImages;
  const { default: create } = await import('/kestrum_engine.mjs');
  const engine = await create({ locateFile: (path) => new URL(path, location.origin + '/').href });
  const bytes = async (url) => new Uint8Array(await (await fetch(url)).arrayBuffer());
  const pixelsOf = async (blob) => {
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
  };
  const firstDifference = (a, b) => {
    if (a.length !== b.length) return 'length ' + a.length + ' != ' + b.length;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return 'byte ' + i + ': ' + a[i] + ' != ' + b[i];
    return null;
  };
  const check = async (picture, nativeUrl) => {
    const page = await pixelsOf(await I.toPngBlob(picture));
    const native = await pixelsOf(await (await fetch(nativeUrl)).blob());
    let opaque = 0;
    for (let i = 3; i < picture.data.length; i += 4) opaque += picture.data[i] === 255 ? 1 : 0;
    return {
      size: [picture.width, picture.height], pageSize: [page.width, page.height], nativeSize: [native.width, native.height],
      pageVsNative: firstDifference(page.data, native.data),
      pageVsDecoded: firstDifference(page.data, picture.data),
      opaque,
    };
  };
  const splash = I.renderSpriteSheet(engine, await bytes('/glsl.shp'), await bytes('/gls.pal'), 'glsl.shp');
  const decoder = new I.ImageDecoder(engine);
  const menu = decoder.pcx(await bytes('/wouref.pcx'));
  decoder.dispose();
  const canvas = I.toCanvas(splash);
  return {
    splash: await check(splash, '/glsl-native.png'),
    menu: await check(menu, '/wouref-native.png'),
    canvas: [canvas.width, canvas.height],
    dataUrl: I.toDataUrl(menu).slice(0, 22),
  };
})()`;

test('Chromium: the splash sprite and a menu picture encode to the pixels the inspector writes', async () => {
  const work = tempDir('kestrum-images-');
  const game = join(work, 'game');
  tool('kestrum-gamegen', game);
  const out = (name) => join(work, name);
  tool('kestrum-data', 'mix', 'extract', join(game, 'ra2.mix'), 'local.mix', '-o', out('local.mix'));
  for (const name of ['glsl.shp', 'gls.pal', 'wouref.pcx'])
    tool('kestrum-data', 'mix', 'extract', out('local.mix'), name, '-o', out(name));
  tool('kestrum-data', 'shp', `${game}:glsl.shp`, '--palette', `${game}:gls.pal`, '--png', out('glsl-native.png'));
  tool('kestrum-data', 'pcx', out('wouref.pcx'), '--png', out('wouref-native.png'));

  const files = {};
  for (const name of ['glsl.shp', 'gls.pal', 'wouref.pcx', 'glsl-native.png', 'wouref-native.png'])
    files[`/${name}`] = readFileSync(out(name));
  files['/images.html'] = '<!doctype html><title>images</title><body></body>';
  assert.ok(existsSync(join(frontendDist, 'kestrum_engine.mjs')), `missing ${frontendDist}: build the front end first`);
  const server = await serveStatic(frontendDist, files);
  const context = await launchChromium();
  try {
    const { page, console } = await openPage(context, `${server.url}/images.html`);
    await page.addScriptTag({ content: await imagesBundle() });
    const r = await page.evaluate(COMPARE);
    assert.ok(!console.some((l) => l.startsWith('pageerror')), console.join('\n'));
    // Three 96 x 72 cells, the middle frame empty.
    assert.deepEqual(r.splash.size, [288, 72]);
    assert.deepEqual(r.splash.pageSize, [288, 72]);
    assert.deepEqual(r.splash.nativeSize, [288, 72]);
    assert.equal(r.splash.pageVsNative, null);
    assert.equal(r.splash.pageVsDecoded, null);
    assert.ok(r.splash.opaque > 1000, `only ${r.splash.opaque} opaque pixels`);
    assert.deepEqual(r.menu.size, [24, 24]);
    assert.equal(r.menu.pageVsNative, null);
    assert.equal(r.menu.pageVsDecoded, null);
    assert.equal(r.menu.opaque, 24 * 24 - 4); // the magenta corner is cut out
    assert.deepEqual(r.canvas, [288, 72]);
    assert.equal(r.dataUrl, 'data:image/png;base64,');
  } finally {
    await context.close();
    await server.close();
  }
});
