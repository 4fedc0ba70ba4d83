// The developer map view in headless Chromium (SwiftShader WebGL): after the
// generated game is imported through the dialog, "#/mapview/<map>" runs a
// match on each generated map and draws it. Checked: the terrain is one draw call, pixels at cell
// centres have the generated tiles' colours (palette entry x the map's
// light), picking answers the cell drawn under a point (raised cells
// included), and a point above the map's top edge picks nothing and warns.
// A snapshot of each map is kept under build/e2e-snapshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chromiumPath, frontendDist, haveChromium, launchChromium, openPage, serveStatic } from './lib/browser.mjs';
import { generatedGame, snapshotPath } from './lib/game_import.mjs';
import {
  ABOVE_TOP,
  AFTER_IMPORT,
  BOOTED_TO_DIALOG,
  MAPS,
  PROBE,
  checkAboveTop,
  checkProbes,
  isoPalette,
  openMap,
} from './lib/map_view.mjs';

const skip = !haveChromium && `no ${chromiumPath}`;

test(
  'Chromium: the developer map view draws every generated map, one draw call for the terrain',
  { skip, timeout: 240000 },
  async () => {
    const game = generatedGame();
    const palette = isoPalette(game);
    const server = await serveStatic(frontendDist, {});
    const context = await launchChromium();
    try {
      const { page, console } = await openPage(context, server.url);
      assert.equal(await page.evaluate(BOOTED_TO_DIALOG), 'game-files-needed');
      const chooser = page.waitForEvent('filechooser');
      await page.click('.gameres-browse-folder');
      await (await chooser).setFiles(game);
      assert.equal(await page.evaluate(AFTER_IMPORT), 'content-ready');
      for (const name of MAPS) {
        const opened = await page.evaluate(openMap(name));
        assert.ok(opened.cells > 1000, `${name}: ${JSON.stringify(opened)}`);
        assert.equal(opened.match, true, `${name}: a match runs on the map`);
        const r = await page.evaluate(PROBE);
        checkProbes(r, palette, name);
        await page.screenshot({ path: snapshotPath(`mapview-${name.replace('.', '-')}.png`) });
        checkAboveTop(await page.evaluate(ABOVE_TOP), name);
      }
      const ticks = await page.evaluate('window.__KESTRUM_MAPVIEW__.ticks()');
      assert.ok(ticks > 0, 'the match loop runs');
      assert.ok(!console.some((l) => l.startsWith('pageerror')), console.join('\n'));
    } finally {
      await context.close();
      await server.close();
    }
  },
);
