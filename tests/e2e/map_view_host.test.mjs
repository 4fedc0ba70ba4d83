// The developer map view in the real host (WebKitGTK under Xvfb): the
// generated game is imported with "Select folder...", the page reloads and
// seeds, and then "#/mapview/<map>" draws each generated map with the same
// checks as in Chromium (one draw call for the terrain, tile colours at cell
// centres, picking, no tile above the top edge). The window's snapshot shows
// the last map.
import { test } from 'node:test';
import { runHost, tempDir } from './lib/harness.mjs';
import assert from 'node:assert/strict';
import { generatedGame, PAGE_HELPERS, snapshotPath } from './lib/game_import.mjs';
import { ABOVE_TOP, MAPS, PROBE, checkAboveTop, checkProbes, isoPalette, openMap } from './lib/map_view.mjs';

test('host: the developer map view draws every generated map', { timeout: 240000 }, async (t) => {
  const game = generatedGame();
  const palette = isoPalette(game);
  const snapshot = snapshotPath('host-mapview.png');
  const run = await runHost({
    dataHome: tempDir(),
    timeout: 180,
    snapshot,
    env: { KESTRUM_E2E_PICK: JSON.stringify(game) },
    script: `${PAGE_HELPERS}
      if (__kestrumLoad === 1) {
        await settled();
        (await until(() => document.querySelector('.gameres-browse-folder'))).click();
        await new Promise(() => {});
      }
      const info = await settled();
      if (info.state !== 'content-ready') return { state: info.state, log: journal() };
      const maps = {};
      for (const name of ${JSON.stringify(MAPS)}) {
        const opened = await ${openMap('NAME')};
        maps[name] = { opened, probe: ${PROBE}, above: ${ABOVE_TOP} };
      }
      // The last map drawn on its own frames for the snapshot.
      await new Promise((r) => setTimeout(r, 500));
      return { state: info.state, maps };`.replaceAll('"NAME"', 'name'),
  });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.result?.state, 'content-ready', JSON.stringify(run.result ?? run.stdout.slice(-2000)));
  for (const name of MAPS) {
    const r = run.result.maps[name];
    assert.ok(r.opened.cells > 1000, `${name}: ${JSON.stringify(r.opened)}`);
    assert.equal(r.opened.match, true, `${name}: a match runs on the map`);
    checkProbes(r.probe, palette, name);
    checkAboveTop(r.above, name);
  }
  t.diagnostic(`snapshot: ${snapshot}`);
});
