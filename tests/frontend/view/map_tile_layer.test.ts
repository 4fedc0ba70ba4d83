import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MapTileLayer,
  VERTEX_COUNT_MISMATCH,
  createGroundShadowSurface,
} from '../../../frontend/view/terrain/map_tile_layer';
import { Lighting, DEFAULT_MAP_LIGHTING } from '../../../frontend/view/terrain/lighting';
import type { TerrainData } from '../../../frontend/view/terrain/terrain_data';

// Two cells as the engine hands them over (positions and texture coordinates are not looked at here).
function terrain(cells: number): TerrainData {
  const list = [
    { rx: 3, ry: 4, z: 0, rampType: 0, tileNum: 0, subTile: 0, variant: 0, bitmap: 0, terrainType: 0 },
    { rx: 4, ry: 4, z: 2, rampType: 1, tileNum: 22, subTile: 0, variant: 0, bitmap: 0, terrainType: 0 },
  ];
  return {
    map: {
      name: 'test.map',
      theater: 'Temperate',
      width: 10,
      height: 10,
      localSize: { x: 0, y: 0, width: 10, height: 10 },
      startingLocations: [],
      lighting: DEFAULT_MAP_LIGHTING,
      ionLighting: DEFAULT_MAP_LIGHTING,
    },
    cells: list,
    positions: new Float32Array(cells * 24),
    uvs: new Float32Array(cells * 16),
    indices: new Uint32Array(cells * 12),
    atlas: { width: 2, height: 2, pixels: new Uint8Array(4), rects: [{ x: 0, y: 0, width: 0, height: 0 }] },
    palette: new Uint8Array(768),
    animations: [],
    skippedCells: 0,
  };
}

test('the tile layer lights every vertex of a cell and re-lights only the cells it is given', () => {
  assert.throws(() => new MapTileLayer(terrain(3), new Lighting()), { message: VERTEX_COUNT_MISMATCH });
  const lighting = new Lighting({ ...DEFAULT_MAP_LIGHTING, level: 0.1, red: 0.5 });
  const layer = new MapTileLayer(terrain(2), lighting);
  assert.equal(layer.mesh.renderOrder, -2);
  assert.equal(layer.mesh.frustumCulled, false);
  const colours = () => Array.from(layer.mesh.geometry.getAttribute('colorMult').array as Float32Array);
  const vertex = (cell: number, v: number) => colours().slice((cell * 8 + v) * 4, (cell * 8 + v) * 4 + 4);
  assert.deepEqual(vertex(0, 0), [0.5, 1, 1, 1]);
  for (let v = 0; v < 8; v++) {
    const [r, g, b, a] = vertex(1, v);
    assert.ok(Math.abs(r! - 0.6) < 1e-6 && Math.abs(g! - 1.2) < 1e-6 && b === g && a === 1, `vertex ${v}`);
  }
  // A tile light on the first cell: only that cell is rewritten.
  const before = vertex(1, 0);
  lighting.addTileLight({ rx: 3, ry: 4, z: 0 }, { red: 0, green: 0, blue: 0, intensity: 1 });
  lighting.applyAmbientOverride({ ...DEFAULT_MAP_LIGHTING, level: 0.1, red: 0.5 }); // the same record
  layer.updateLighting([{ rx: 3, ry: 4, z: 0 }]);
  assert.deepEqual(vertex(0, 3), [1, 2, 2, 1]);
  assert.deepEqual(vertex(1, 0), before);
  layer.dispose();

  // The shadow surface follows the ramp: ramp 1 raises the corners at x = 256.
  const surface = createGroundShadowSurface(terrain(2));
  const p = surface.geometry.getAttribute('position');
  const level = 128 * (Math.cos(Math.PI / 4) / Math.cos(Math.PI / 6));
  const heights = [4, 5, 6, 7].map((i) => (p.getY(i) - 0.05) / level);
  heights.forEach((h, i) => assert.ok(Math.abs(h - [2, 2, 3, 3][i]!) < 1e-4, `corner ${i}: ${h}`));
  assert.equal(surface.renderOrder, 5);
  assert.equal(surface.receiveShadow, true);
});
