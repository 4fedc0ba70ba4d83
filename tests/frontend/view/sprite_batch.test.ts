import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BATCH_FULL,
  BatchResorter,
  SpriteBatchBuilder,
  compareBatchSprites,
  type BatchSpriteSpec,
} from '../../../frontend/view/terrain/sprite_batch';
import { spriteArrays } from '../../../frontend/view/render/sprite_geometry';

const geometry = spriteArrays({ textureWidth: 8, textureHeight: 8, align: { x: 0, y: -1 } });
const sprite = (x: number, z: number, frame = 0): BatchSpriteSpec => ({
  frame,
  position: { x, y: 0, z },
  geometry,
  light: [1, 1, 1],
});

test('batch slots: removed slots are hidden and reused, a full batch refuses more', () => {
  const batch = new SpriteBatchBuilder(3);
  const [a, b, c, d] = [sprite(0, 0), sprite(256, 0), sprite(512, 0), sprite(768, 0)];
  assert.deepEqual([batch.add(a), batch.add(b), batch.add(c)], [0, 1, 2]);
  assert.equal(batch.geometry.drawRange.count, 36);
  assert.ok(batch.isFull());
  assert.throws(() => batch.add(d), { message: BATCH_FULL });
  batch.remove(b);
  const alpha = batch.geometry.getAttribute('colorMult');
  assert.equal(alpha.getW(8), 0, 'the removed sprite is hidden');
  assert.equal(batch.add(d), 1, 'the next sprite takes the freed slot');
  assert.equal(alpha.getW(8), 1);
  assert.equal(batch.geometry.getAttribute('position').getX(8), Math.fround(geometry.positions[0]! + 768));
  batch.remove(a);
  batch.remove(c);
  assert.equal(batch.add(b), 2, 'free slots are reused last freed first');
  assert.equal(batch.add(a), 0);
  assert.equal(batch.usedSlots, 3);
  assert.equal(batch.size, 3);
});

test('layers re-sort back to front at most once a second', () => {
  const specs = [sprite(512, 512, 1), sprite(0, 256), sprite(256, 0), sprite(512, 512, 0), sprite(0, 0)];
  const sorted = [...specs].sort(compareBatchSprites);
  assert.deepEqual(
    sorted.map((s) => [s.position.x, s.position.z, s.frame]),
    [
      [0, 0, 0],
      [0, 256, 0], // x + z equal: x - z ascending
      [256, 0, 0],
      [512, 512, 0],
      [512, 512, 1],
    ],
  );
  const batch = new SpriteBatchBuilder(10);
  for (const s of specs) batch.add(s);
  let sorts = 0;
  const resorter = new BatchResorter(() => {
    sorts++;
    batch.rewriteInOrder([...specs].sort(compareBatchSprites));
  });
  resorter.markChanged();
  assert.equal(resorter.update(1000), true);
  assert.equal(batch.slotOf(specs[4]!), 0, 'the sprite at the back is drawn first');
  resorter.markChanged();
  assert.equal(resorter.update(1500), false, 'not again within a second');
  assert.equal(resorter.update(2000), true);
  assert.equal(resorter.update(4000), false, 'nothing changed');
  assert.equal(sorts, 2);
  batch.remove(specs[0]!);
  batch.rewriteInOrder(specs.slice(1).sort(compareBatchSprites));
  assert.equal(batch.geometry.drawRange.count, 4 * 12);
});
