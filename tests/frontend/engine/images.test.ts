// The picture door under Node: the engine decodes, the wrapper copies the
// result out of the engine's memory and raises the engine's messages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ImageDecoder, PcxError, renderSpriteSheet } from '../../../frontend/engine/images';
import { nodeEngine } from '../frame/engine_node';

// A 4 x 3 sprite: frame 0 is 2 x 2 raw pixels at (1, 0), frame 1 is empty.
function sprite(): Uint8Array {
  const bytes = new Uint8Array(8 + 2 * 24 + 4);
  const view = new DataView(bytes.buffer);
  view.setInt16(2, 4, true);
  view.setInt16(4, 3, true);
  view.setInt16(6, 2, true);
  view.setInt16(8, 1, true);
  view.setInt16(12, 2, true);
  view.setInt16(14, 2, true);
  view.setInt32(8 + 20, 56, true);
  bytes.set([0, 1, 2, 0], 56);
  return bytes;
}

function palette(): Uint8Array {
  const pal = new Uint8Array(768);
  pal.set([63, 0, 0], 3);
  pal.set([0, 63, 0], 6);
  return pal;
}

const pixelAt = (data: Uint8ClampedArray, width: number, x: number, y: number) =>
  Array.from(data.subarray((y * width + x) * 4, (y * width + x) * 4 + 4));

test('a sprite sheet puts each frame at its offset, index 0 transparent, and is a copy', () => {
  const engine = nodeEngine();
  const sheet = renderSpriteSheet(engine, sprite(), palette(), 't.shp');
  assert.equal(sheet.width, 8);
  assert.equal(sheet.height, 3);
  assert.deepEqual(pixelAt(sheet.data, 8, 1, 0), [0, 0, 0, 0]);
  assert.deepEqual(pixelAt(sheet.data, 8, 2, 0), [252, 0, 0, 255]);
  assert.deepEqual(pixelAt(sheet.data, 8, 1, 1), [0, 252, 0, 255]);
  assert.equal(sheet.data.filter((_, i) => i % 4 === 3 && sheet.data[i] === 255).length, 2);

  const decoder = new ImageDecoder(engine);
  try {
    const frame = decoder.shpFrame(sprite(), palette(), 0, 't.shp');
    decoder.shpSheet(new Uint8Array(sprite()), new Uint8Array(768), 't.shp'); // reuses the engine's buffer
    assert.deepEqual([frame.width, frame.height], [2, 2]);
    assert.deepEqual(pixelAt(frame.data, 2, 1, 0), [252, 0, 0, 255]);
    assert.deepEqual(decoder.describeShp(sprite(), 't.shp'), {
      width: 4,
      height: 3,
      frames: [
        { x: 1, y: 0, width: 2, height: 2, compression: 0 },
        { x: 0, y: 0, width: 0, height: 0, compression: 0 },
      ],
    });
  } finally {
    decoder.dispose();
  }
});

test('failures carry the engine messages', () => {
  const decoder = new ImageDecoder(nodeEngine());
  try {
    assert.throws(() => decoder.shpFrame(sprite(), palette(), 5, 't.shp'), {
      message: 'Image index out of bounds (file=t.shp, index=5, numImages=2, images.length=2)',
    });
    assert.throws(
      () => decoder.pcx(new Uint8Array([1, 2, 3])),
      (e) => e instanceof PcxError && e.message === 'Not a PCX File',
    );
    assert.throws(() => decoder.pcx(new Uint8Array([10, 5, 1, 4])), {
      name: 'PcxError',
      message: 'Failed to decode PCX data.',
    });
  } finally {
    decoder.dispose();
  }
});
