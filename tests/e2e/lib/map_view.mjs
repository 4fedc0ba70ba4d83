// The developer map view driven from end-to-end tests (Chromium and the real
// host): page scripts that open "#/mapview/<map>", probe cells (centre pixel,
// picking) and a point above the map's top edge, and the checks of their
// results against the generated game's own palette and tile colours.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, tempDir } from './harness.mjs';
import { PAGE_HELPERS } from './game_import.mjs';

const binDir = process.env.KESTRUM_TOOLS_BIN ?? join(repoRoot, 'build', 'native', 'bin');
export const MAPS = ['kduel.map', 'kcross.mpr', 'kcamp01.map'];

function tool(name, ...args) {
  const r = spawnSync(join(binDir, name), args, { encoding: 'utf8' });
  assert.equal(r.status, 0, `${name} ${args.join(' ')}: ${r.stderr}`);
}

// The temperate iso palette as the generator wrote it (6-bit values x 4).
export function isoPalette(game) {
  const work = tempDir('kestrum-mapview-pal-');
  tool('kestrum-data', 'mix', 'extract', join(game, 'ra2.mix'), 'temperat.mix', '-o', join(work, 'temperat.mix'));
  tool('kestrum-data', 'mix', 'extract', join(work, 'temperat.mix'), 'isotem.pal', '-o', join(work, 'isotem.pal'));
  return [...readFileSync(join(work, 'isotem.pal'))].map((v) => v * 4);
}

// Tile numbers of the generated temperate theater and the palette entry that
// fills their diamonds: set s fills from 16 + 18 s, a variant k of tile t
// with entry t + k of its set.
const SETS = [
  { set: 0, first: 0, count: 1 }, // clear
  { set: 7, first: 42, count: 2 }, // water
];
export function fillIndex(tileNum, variant) {
  const s = SETS.find((x) => tileNum >= x.first && tileNum < x.first + x.count);
  return s ? 16 + 18 * s.set + ((tileNum - s.first + variant) % 16) : undefined;
}

export function expectedColour(palette, lighting, index, z) {
  const intensity = lighting.ambient - lighting.ground + lighting.level * z;
  const tint = [lighting.red, lighting.green, lighting.blue];
  return [0, 1, 2].map((c) => Math.min(255, Math.round(palette[index * 3 + c] * tint[c] * intensity)));
}

export const BOOTED_TO_DIALOG = `(async () => { ${PAGE_HELPERS}
  const info = await settled();
  await until(() => document.querySelector('.gameres-box'));
  window.showDirectoryPicker = undefined;
  return info.state; })()`;

export const AFTER_IMPORT = `(async () => { ${PAGE_HELPERS}
  const info = await until(async () => { const i = await page.ready; return i.state === 'content-ready' && i; }, 60000);
  return info.state; })()`;

export const openMap = (name) => `(async () => {
  const before = window.__KESTRUM_MAPVIEW__;
  location.hash = '#/mapview/' + ${JSON.stringify(name)};
  for (const end = Date.now() + 30000; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
    const view = window.__KESTRUM_MAPVIEW__;
    if (view && view !== before && view.mapName === ${JSON.stringify(name)}) return { cells: view.cells, skipped: view.skippedCells, match: view.match };
  }
  throw new Error('the map view did not open: ' + window.__KESTRUM_PAGE__.log().slice(-8).map((r) => r.level + ' ' + r.message).join(' | '));
})()`;

// Runs in the page: chooses cells, reads their centre pixels and picks them.
export const PROBE = `(() => {
  const view = window.__KESTRUM_MAPVIEW__;
  const cells = view.cellList();
  const inView = (p) => p && p.x > 20 && p.y > 20 && p.x < view.viewport.width - 20 && p.y < view.viewport.height - 60;
  const at = (rx, ry) => cells.find((c) => c.rx === rx && c.ry === ry);
  // Cells whose own diamond is what is drawn at their centre: no raised neighbour in front.
  const clear = (c) => [1, 2, 3].every((k) => !at(c.rx + k, c.ry + k) || at(c.rx + k, c.ry + k).z <= c.z)
    && [[1, 0], [0, 1], [1, 1]].every(([dx, dy]) => !at(c.rx + dx, c.ry + dy) || at(c.rx + dx, c.ry + dy).z === c.z);
  const pickOne = (predicate) => {
    for (const c of cells) {
      if (!predicate(c) || !clear(c)) continue;
      view.panToTile(c.rx, c.ry);
      const p = view.tileCenter(c.rx, c.ry);
      if (inView(p)) return { cell: c, point: p };
    }
    return null;
  };
  const probes = [
    pickOne((c) => c.tileNum === 0 && c.z === 0),
    pickOne((c) => c.tileNum === 0 && c.z === 4),
    pickOne((c) => c.tileNum === 42 || c.tileNum === 43),
  ];
  const out = [];
  for (const probe of probes) {
    if (!probe) { out.push(null); continue; }
    view.panToTile(probe.cell.rx, probe.cell.ry);
    const p = view.tileCenter(probe.cell.rx, probe.cell.ry);
    const [pixel] = view.pixels([p]);
    out.push({ cell: probe.cell, point: p, pixel, picked: view.pick(p.x, p.y) });
  }
  return { probes: out, lighting: view.lighting, calls: view.drawCalls(), ticks: view.ticks() };
})()`;

export const ABOVE_TOP = `(() => {
  const view = window.__KESTRUM_MAPVIEW__;
  const top = view.cellList().reduce((a, c) => (c.rx + c.ry < a.rx + a.ry ? c : a));
  view.setFreeCamera(true);
  view.panToTile(top.rx, top.ry);
  const p = view.tileCenter(top.rx, top.ry);
  const before = window.__KESTRUM_PAGE__.log().length;
  const picked = view.pick(p.x, p.y - 150);
  const warnings = window.__KESTRUM_PAGE__.log().slice(before).filter((r) => r.level === 'warn').map((r) => r.message);
  view.setFreeCamera(false);
  return { picked, warnings };
})()`;

export function checkProbes(r, palette, name) {
  assert.equal(r.calls.terrain, 1, `${name}: the terrain is one draw call`);
  const [flat, raised, water] = r.probes;
  assert.ok(
    flat && raised && water,
    `${name}: a flat, a raised and a water cell on screen: ${JSON.stringify(r.probes)}`,
  );
  for (const probe of r.probes) {
    const { cell, pixel, picked } = probe;
    const expected = expectedColour(palette, r.lighting, fillIndex(cell.tileNum, cell.variant), cell.z);
    for (let c = 0; c < 3; c++)
      assert.ok(
        Math.abs(pixel[c] - expected[c]) <= 2,
        `${name}: cell (${cell.rx}, ${cell.ry}) tile ${cell.tileNum}/${cell.variant} at height ${cell.z}: pixel ${pixel} is not ${expected}`,
      );
    assert.deepEqual(
      picked && [picked.rx, picked.ry],
      [cell.rx, cell.ry],
      `${name}: picking the centre of (${cell.rx}, ${cell.ry})`,
    );
  }
  // The raised cell is drawn 60 px up: the ground under its centre belongs to the cell two
  // steps behind it, yet the raised cell covers that point and is what picking answers.
  assert.equal(raised.cell.z, 4);
}

export function checkAboveTop(above, name) {
  assert.equal(above.picked, null, `${name}: above the top edge`);
  assert.equal(above.warnings.length, 1, above.warnings.join('\n'));
  assert.match(above.warnings[0], /^Tile coordinates \(-?\d+,-?\d+\) out of range$/);
}
