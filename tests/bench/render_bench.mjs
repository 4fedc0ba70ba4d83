#!/usr/bin/env node
// Drawing the terrain of a 200 x 200 generated map (kbench.map, from
// kestrum-gamegen --bench-map) in headless Chromium with SwiftShader at
// 1280 x 720, through the developer map view, against a plain three.js scene
// with one full-screen textured quad on the same renderer in the same run
// (frames interleaved; each timing waits for the frame with a one-pixel
// read). Reports milliseconds per drawn frame, the ratio, draw calls per
// frame (the whole frame and the terrain alone), and the CPU time per frame
// of the match loop with drawing skipped (a tick and the scene update).
//
//   node tests/bench/render_bench.mjs [--frames 120] [--runs 3]
//
// Medians over the runs. Needs the built front end and Debian's Chromium.
import { parseArgs } from 'node:util';
import {
  frontendDist,
  haveChromium,
  chromiumPath,
  launchChromium,
  openPage,
  serveStatic,
} from '../e2e/lib/browser.mjs';
import { generatedGame } from '../e2e/lib/game_import.mjs';
import { AFTER_IMPORT, BOOTED_TO_DIALOG, openMap } from '../e2e/lib/map_view.mjs';

const { values } = parseArgs({
  options: { frames: { type: 'string', default: '120' }, runs: { type: 'string', default: '3' } },
});
const frames = Number(values.frames);
const runs = Number(values.runs);
if (!haveChromium) {
  console.error(`render_bench: no ${chromiumPath}`);
  process.exit(1);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const game = generatedGame(['--bench-map']);
const server = await serveStatic(frontendDist, {});
const context = await launchChromium({ viewport: { width: 1280, height: 720 } });
try {
  const { page } = await openPage(context, server.url);
  if ((await page.evaluate(BOOTED_TO_DIALOG)) !== 'game-files-needed')
    throw new Error('the page did not ask for files');
  const chooser = page.waitForEvent('filechooser');
  await page.click('.gameres-browse-folder');
  await (await chooser).setFiles(game);
  if ((await page.evaluate(AFTER_IMPORT)) !== 'content-ready') throw new Error('the game did not mount');
  const opened = await page.evaluate(openMap('kbench.map'));
  const results = [];
  for (let run = 0; run < runs; run++)
    results.push(await page.evaluate(`window.__KESTRUM_MAPVIEW__.benchmark(${frames})`));
  const last = results.at(-1);
  const out = {
    map: 'kbench.map (200 x 200)',
    cells: opened.cells,
    canvas: last.canvas,
    framesPerRun: frames,
    runs,
    mapMsPerFrame: median(results.map((r) => r.mapMsPerFrame)),
    quadMsPerFrame: median(results.map((r) => r.quadMsPerFrame)),
    ratio: median(results.map((r) => r.ratio)),
    drawCallsPerFrame: last.drawCalls,
    loopCpuMsPerFrameDrawingSkipped: median(results.map((r) => r.loopCpuMsPerFrame)),
  };
  console.log(JSON.stringify(out, null, 2));
} finally {
  await context.close();
  await server.close();
}
