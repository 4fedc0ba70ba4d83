import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  Lighting,
  LightingType,
  DEFAULT_MAP_LIGHTING,
  buildingTileLights,
  type LitTile,
} from '../../../frontend/view/terrain/lighting';
import {
  LightingDirector,
  NuclearFlashEffect,
  SuperweaponLightingEffect,
  LightningStormEffect,
} from '../../../frontend/view/terrain/lighting_director';
import {
  ShroudFrames,
  ShroudType,
  shroudFrame,
  toShroudCoords,
  fromShroudCoords,
  shroudPadding,
  type ShroudGrid,
} from '../../../frontend/view/terrain/shroud_frames';
import { OverlayFrameChooser } from '../../../frontend/view/terrain/overlay_frame';

const near = (actual: number, expected: number, what: string) =>
  assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} is not ${expected}`);

test('light multipliers add the terms of each lighting type', () => {
  const lighting = new Lighting({ ...DEFAULT_MAP_LIGHTING, level: 0.05, ambient: 0.9, ground: 0.1, red: 1.2 });
  const tile: LitTile = { rx: 3, ry: 4, z: 2 };
  lighting.addTileLight(tile, { red: 0.1, green: 0, blue: 0, intensity: 0.3 });
  const cases: Array<[LightingType, [number, number, number]]> = [
    [LightingType.None, [1, 1, 1]],
    [LightingType.Global, [0.8, 0.8, 0.8]], // ambient - ground
    [LightingType.Level, [0.9, 0.9, 0.9]], // + 0.05 x 2
    [LightingType.Ambient, [1.2, 1.2, 1.2]], // + the tile light's 0.3
    [LightingType.Full, [1.3 * 1.2, 1.2, 1.2]], // tinted, the tile light's red added
  ];
  for (const [type, expected] of cases) {
    const got = lighting.compute(type, tile);
    expected.forEach((v, i) => near(got[i]!, v, `type ${type} channel ${i}`));
  }
  near(lighting.compute(LightingType.Level, tile, 2)[0], 1.0, 'extra height adds levels');
  near(lighting.getAmbientIntensity(), 0.8, 'ambient intensity');
  const changes: Array<LitTile[] | undefined> = [];
  lighting.onChange((t) => changes.push(t));
  lighting.forceUpdate([tile]);
  lighting.applyAmbientOverride({ ...DEFAULT_MAP_LIGHTING, ambient: 2 });
  near(lighting.compute(LightingType.Global, tile)[0], 2, 'the override decides');
  assert.deepEqual(changes, [[tile], undefined]);
});

test('a building with lightVisibility 2560 lights cells closer than 10 cells, falling linearly', () => {
  const lights = buildingTileLights(
    { lightVisibility: 2560, lightIntensity: 0.5, lightRedTint: 1, lightGreenTint: 0.5, lightBlueTint: 0 },
    { rx: 50, ry: 50 },
    (rx, ry) => ({ rx, ry, z: 0 }),
  );
  const at = (dx: number, dy: number) => lights.find((l) => l.tile.rx === 50 + dx && l.tile.ry === 50 + dy);
  near(at(0, 0)!.light.intensity, 0.5, 'full strength at the centre');
  near(at(5, 0)!.light.intensity, 0.25, 'half way');
  near(at(9, 0)!.light.red, 0.1, 'the last ring');
  assert.equal(at(10, 0), undefined, 'distance 10 is out');
  assert.ok(at(7, 7), 'distance 9.9 is in');
  assert.equal(at(6, 8), undefined, 'distance 10 on a diagonal is out');
  assert.equal(lights.length, 305, 'every cell closer than 10');
});

test('two lighting effects: the high-priority one decides, then the other, then the map', () => {
  const lighting = new Lighting({ ...DEFAULT_MAP_LIGHTING, ambient: 1 });
  const director = new LightingDirector(lighting);
  const storm = new LightningStormEffect({ ...DEFAULT_MAP_LIGHTING, ambient: 0.4, red: 0.5 }, 10);
  director.addEffect(storm);
  director.addEffect(new NuclearFlashEffect());
  director.update(0);
  near(lighting.getAmbient().ambient, 1, 'the flash starts at the map ambient');
  director.update(300);
  near(lighting.getAmbient().ambient, 2.5, 'risen by 1.5 after 0.3 s');
  director.update(3550);
  near(lighting.getAmbient().ambient, 1.75, 'half way back');
  director.update(3800); // the flash ends: the storm's record takes over in the same frame
  near(lighting.getAmbient().ambient, 0.4, 'the storm');
  assert.equal(lighting.getAmbient().forceTint, true);
  director.update(9000);
  near(lighting.getAmbient().ambient, 0.4, 'still the storm');
  director.update(10000);
  assert.deepEqual(lighting.getAmbient(), lighting.getBaseAmbient(), 'both over: the map ambient returns');

  // A superweapon's light with a game speed of 2 lasts half the real time.
  const fast = new LightingDirector(lighting, () => 2);
  fast.addEffect(new SuperweaponLightingEffect({ ambient: 0.2, red: -1, blue: 3, seconds: 2 }));
  fast.update(0);
  assert.equal(lighting.getAmbient().ambient, 0.2);
  assert.equal(lighting.getAmbient().red, 1, 'negative values are ignored');
  assert.equal(lighting.getAmbient().blue, 3);
  fast.update(999);
  assert.equal(lighting.getAmbient().ambient, 0.2);
  fast.update(1000);
  assert.equal(lighting.getAmbient().ambient, 1);
});

function grid(width: number, height: number, unexplored: Array<[number, number]>): ShroudGrid & { cells: Uint8Array } {
  const cells = new Uint8Array(width * height).fill(ShroudType.Explored);
  for (const [x, y] of unexplored) cells[y * width + x] = ShroudType.Unexplored;
  return { width, height, cells, get: (x, y) => cells[y * width + x]! };
}

test('shroud frames from the unexplored neighbours', () => {
  const cases: Array<[string, Array<[number, number]>, number]> = [
    ['nothing unexplored', [], 0],
    ['the cell itself', [[2, 2]], 15],
    [
      'north and the south-east diagonal',
      [
        [2, 1],
        [3, 3],
      ],
      16,
    ],
    ['only the north-west diagonal', [[1, 1]], 32],
    [
      'north alone (its corners implied)',
      [
        [2, 1],
        [1, 1],
        [3, 1],
      ],
      1,
    ],
    [
      'north and east',
      [
        [2, 1],
        [3, 2],
      ],
      3,
    ],
    [
      'all four diagonals',
      [
        [1, 1],
        [3, 1],
        [1, 3],
        [3, 3],
      ],
      46,
    ],
    [
      'east and the south-west diagonal',
      [
        [3, 2],
        [1, 3],
      ],
      17,
    ],
  ];
  for (const [what, unexplored, frame] of cases) assert.equal(shroudFrame(grid(5, 5, unexplored), 2, 2), frame, what);
  assert.equal(shroudFrame(grid(5, 5, []), 0, 2), 8, 'outside the grid reads as unexplored');
});

test('shroud updates: clear and cover ignore neighbours, incremental widens to the 8 around', () => {
  const g = grid(6, 4, [[0, 0]]);
  const frames = new ShroudFrames(g);
  assert.equal(frames.frameAt(1, 1), 32);
  frames.apply({ type: 'clear' });
  assert.ok(
    frames.frames.every((f) => f === 0),
    'clear: frame 0 everywhere, the map edge included',
  );
  frames.apply({ type: 'cover' });
  assert.ok(frames.frames.every((f) => f === 15));
  frames.apply({ type: 'full' });
  g.cells[3 * 6 + 5] = ShroudType.Unexplored;
  const touched = frames.apply({ type: 'incremental', cells: [{ sx: 5, sy: 3 }] })!;
  assert.deepEqual(touched, [2 * 6 + 4, 2 * 6 + 5, 3 * 6 + 4, 3 * 6 + 5], 'the cell and its neighbours in the grid');
  assert.equal(frames.frameAt(5, 3), 15);
  assert.equal(frames.frameAt(4, 2), frames.frameAt(4, 2));
  assert.notEqual(frames.frameAt(4, 3), 0, 'a neighbour sees the new shroud');
  // Shroud coordinates fold the height in and come back.
  const p = shroudPadding(5);
  assert.equal(p, 3);
  for (const z of [0, 1, 2, 3, 4]) {
    const s = toShroudCoords(10, 12, z, p);
    assert.deepEqual(fromShroudCoords(s.sx, s.sy, z, p), { rx: 10, ry: 12 }, `height ${z}`);
  }
});

test('overlay frames: damaged walls and presentation-chosen bridge pictures', () => {
  const wall = { overlayId: 2, value: 5, conditionYellow: 0.5, isBridge: false, isWall: true };
  const cases: Array<[string, number, number, number]> = [
    ['a healthy wall shows its connection value', 100, 32, 5],
    ['a damaged wall whose image has 32 frames shows 16 above', 50, 32, 21],
    ['a damaged wall with fewer than 16 frames shows the next frame', 40, 12, 6],
  ];
  for (const [what, health, frameCount, frame] of cases)
    assert.equal(new OverlayFrameChooser().frameFor({ ...wall, health, frameCount }), frame, what);
  const draws: Array<[number, number]> = [];
  const chooser = new OverlayFrameChooser((min, max) => {
    draws.push([min, max]);
    return 3;
  });
  const bridge = {
    overlayId: 4,
    value: 0,
    health: 100,
    conditionYellow: 0.5,
    isBridge: true,
    isWall: false,
    frameCount: 8,
  };
  assert.equal(chooser.frameFor(bridge), 3);
  assert.equal(chooser.frameFor(bridge), 3, 'the picture stays while the state does');
  assert.deepEqual(draws, [[0, 3]], 'one draw from the view’s own random source');
});
