import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ShroudLayer, shroudPalette, SHROUD_FRAME_COUNT } from '../../../frontend/view/terrain/shroud_layer';
import { ShroudType } from '../../../frontend/view/terrain/shroud_frames';
import { packSpriteAtlas } from '../../../frontend/view/render/sprite_atlas';
import type { PackedSprite } from '../../../frontend/view/render/sprite_atlas';
import { nodeEngineModule } from '../frame/engine_node';

// An SHP of `frames` raw frames of w x h, frame f filled with index f + 1.
function shp(frames: number, w: number, h: number): Uint8Array {
  const header = 8 + 24 * frames;
  const bytes = new Uint8Array(header + frames * w * h);
  const view = new DataView(bytes.buffer);
  view.setInt16(2, w, true);
  view.setInt16(4, h, true);
  view.setInt16(6, frames, true);
  for (let f = 0; f < frames; f++) {
    const at = 8 + 24 * f;
    view.setInt16(at + 4, w, true);
    view.setInt16(at + 6, h, true);
    view.setInt32(at + 20, header + f * w * h, true);
    bytes.fill(f + 1, header + f * w * h, header + (f + 1) * w * h);
  }
  return bytes;
}

function grid(width: number, height: number) {
  const cells = new Uint8Array(width * height).fill(ShroudType.Explored);
  return { width, height, cells, get: (x: number, y: number) => cells[y * width + x]! };
}

test('a sprite file packs into an atlas through the engine, one rect per frame', () => {
  const sprite = packSpriteAtlas(nodeEngineModule(), shp(3, 6, 4), 'test.shp');
  assert.equal(sprite.rects.length, 3);
  assert.deepEqual(sprite.frames[1], { x: 0, y: 0, width: 6, height: 4 });
  assert.equal(sprite.spriteWidth, 6);
  for (const [f, r] of sprite.rects.entries()) {
    assert.equal(r.width, 6);
    assert.equal(sprite.pixels[r.y * sprite.width + r.x], f + 1, `frame ${f} in its rect`);
  }
});

test('the shroud layer patches only the changed cells and their neighbours', () => {
  const sprite: PackedSprite = packSpriteAtlas(nodeEngineModule(), shp(SHROUD_FRAME_COUNT, 4, 2), 'shroud.shp');
  const g = grid(8, 6);
  const layer = new ShroudLayer(g, sprite, 0);
  assert.equal(layer.mesh.geometry.getAttribute('position').count, 8 * 6 * 8);
  assert.deepEqual(layer.cellUvs(2, 1), layer.frameUvs(0), 'everything explored inside: frame 0');
  assert.deepEqual(
    layer.cellUvs(0, 0),
    layer.frameUvs(layer.frames.frameAt(0, 0)),
    'the edge sees the outside as unexplored',
  );
  g.cells[3 * 8 + 5] = ShroudType.Unexplored;
  layer.apply({ type: 'incremental', cells: [{ sx: 5, sy: 3 }] });
  assert.deepEqual(layer.cellUvs(5, 3), layer.frameUvs(15), 'the unexplored cell is solid');
  assert.deepEqual(layer.cellUvs(4, 3), layer.frameUvs(2), 'its west neighbour has the shroud to its east');
  assert.deepEqual(layer.cellUvs(4, 2), layer.frameUvs(layer.frames.frameAt(4, 2)));
  assert.notDeepEqual(layer.frameUvs(15), layer.frameUvs(0));
  layer.apply({ type: 'cover' });
  assert.deepEqual(layer.cellUvs(0, 0), layer.frameUvs(15));
  layer.apply({ type: 'clear' });
  assert.deepEqual(layer.cellUvs(5, 3), layer.frameUvs(0), 'clear reaches the map edge');
  // The multiplier palette: 0 and 1 black, then a grey ramp reaching white at 127.
  const palette = shroudPalette();
  assert.deepEqual([...palette.slice(0, 6)], [0, 0, 0, 0, 0, 0]);
  assert.equal(palette[127 * 3], 255);
  assert.equal(palette[64 * 3], Math.floor((62 / 125) * 255));
  layer.dispose();
});
