import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { Coords, IsoCoords, COORDS_NOT_INITIALIZED } from '../../../frontend/view/render/coords';
import {
  CameraPan,
  CameraZoom,
  createCamera,
  getCameraParams,
  placeCamera,
  MAX_ZOOM,
} from '../../../frontend/view/render/camera';
import {
  MapPanningHelper,
  computeWorldViewport,
  computeZoomFloor,
  mapScreenBounds,
} from '../../../frontend/view/render/map_panning';
import { MapTileIntersectHelper, type PickTile } from '../../../frontend/view/render/tile_picking';
import { RenderableContainer, MISSING_OBJECT_MESSAGE } from '../../../frontend/view/render/renderable_container';
import { spriteArrays } from '../../../frontend/view/render/sprite_geometry';
import { clampPixelRatio } from '../../../frontend/view/render/renderer';
import { shadowMapSize, ShadowQuality, WorldScene } from '../../../frontend/view/render/world_scene';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';
import { WorldViewportHelper } from '../../../frontend/view/render/world_viewport';
import { createUiCamera, menuViewport } from '../../../frontend/view/render/ui_scene';

const near = (actual: number, expected: number, what: string, eps = 1e-6) =>
  assert.ok(Math.abs(actual - expected) < eps, `${what}: ${actual} is not ${expected}`);

test('iso conversions need the world origin and agree with each other', () => {
  IsoCoords.reset();
  assert.throws(() => IsoCoords.worldToScreen(0, 0), { message: COORDS_NOT_INITIALIZED });
  assert.throws(() => IsoCoords.screenToWorld(0, 0), { message: COORDS_NOT_INITIALIZED });
  IsoCoords.initForMap(80); // a 40-cell-wide map: origin (0, 40 x 256)
  assert.deepEqual(IsoCoords.getWorldOrigin(), { x: 0, y: 10240 });
  const cases: Array<[string, () => { x: number; y: number }, { x: number; y: number }]> = [
    ['origin cell (0, 40) at the screen origin', () => IsoCoords.tileToScreen(0, 40), { x: 0, y: 0 }],
    ['one cell along x: 30 right, 15 down', () => IsoCoords.tileToScreen(1, 40), { x: 30, y: 15 }],
    ['one cell along y: 30 left, 15 down', () => IsoCoords.tileToScreen(0, 41), { x: -30, y: 15 }],
    ['a height level is 15 px up', () => IsoCoords.tile3dToScreen(1, 41, 2), { x: 0, y: 0 }],
    ['screen tiles are 30 x 15 half-cells', () => IsoCoords.screenTileToScreen(3, 4), { x: 90, y: 60 }],
    ['and back', () => IsoCoords.screenToScreenTile(90, 60), { x: 3, y: 4 }],
    ['the diamond is 60 x 30', () => IsoCoords.getScreenTileSize(), { x: 60, y: 30 }],
    ['screen distance to world, floored', () => Coords.screenDistanceToWorld(30, 15), { x: 256, y: 0 }],
  ];
  for (const [what, run, expected] of cases) {
    const p = run();
    near(p.x, expected.x, `${what} x`);
    near(p.y, expected.y, `${what} y`);
  }
  const w = IsoCoords.screenToWorld(123.5, -77.25);
  const back = IsoCoords.worldToScreen(w.x, w.y);
  near(back.x, 123.5, 'round trip x');
  near(back.y, -77.25, 'round trip y');
  const v = Coords.tile3dToWorld(3, 5, 2);
  near(IsoCoords.vecWorldToScreen(v).y, IsoCoords.tile3dToScreen(3, 5, 2).y, 'world height is screen height');
  near(Coords.tileHeightToWorld(1), 104.5116, 'one level in world units', 1e-4);
  near(Coords.worldToTileHeight(Coords.tileHeightToWorld(3)), 3, 'height round trip');
  IsoCoords.reset();
});

// Where a world point lands on screen through the camera, in viewport pixels.
function toScreen(camera: THREE.OrthographicCamera, v: THREE.Vector3, width: number, height: number) {
  const p = v.clone().project(camera);
  return { x: ((p.x + 1) / 2) * width, y: ((1 - p.y) / 2) * height };
}

test('the world camera draws a cell 60 x 30 and centres on the pan origin plus the pan', () => {
  IsoCoords.initForMap(80);
  const viewport = { width: 800, height: 600 };
  const params = getCameraParams(viewport);
  near(params.top, 300 * Math.cos(Math.PI / 4) * (256 / 30), 'top');
  near(params.right / params.top, 800 / 600, 'aspect');
  const camera = createCamera(viewport);
  const panOrigin = new MapPanningHelper({ tileHeight: () => 0 }).getScreenPanOrigin();
  for (const zoom of [1, 2, 0.5]) {
    const pan = { x: 300, y: 200 };
    placeCamera(camera, viewport, pan, zoom, 1);
    // The world point at iso-screen position origin + pan.
    const g = IsoCoords.screenToWorld(panOrigin.x + pan.x, panOrigin.y + pan.y);
    const centre = toScreen(camera, new THREE.Vector3(g.x, 0, g.y), 800, 600);
    near(centre.x, 400, `zoom ${zoom}: centre x`, 1e-6);
    near(centre.y, 300, `zoom ${zoom}: centre y`, 1e-6);
    // A cell: its right corner 30 px right and 15 px down of its top corner, times the zoom.
    const top = toScreen(camera, new THREE.Vector3(g.x, 0, g.y), 800, 600);
    const right = toScreen(camera, new THREE.Vector3(g.x + 256, 0, g.y), 800, 600);
    const raised = toScreen(camera, new THREE.Vector3(g.x, Coords.tileHeightToWorld(1), g.y), 800, 600);
    near(right.x - top.x, 30 * zoom, `zoom ${zoom}: half a diamond wide`);
    near(right.y - top.y, 15 * zoom, `zoom ${zoom}: half a diamond high`);
    near(top.y - raised.y, 15 * zoom, `zoom ${zoom}: a level is 15 px`);
  }
  // Placement moves in whole device pixels: 10.3 px at zoom 1 and ratio 2 is 10.5.
  placeCamera(camera, viewport, { x: 300.3, y: 200 }, 1, 2);
  const g = IsoCoords.screenToWorld(panOrigin.x + 300.5, panOrigin.y + 200);
  near(toScreen(camera, new THREE.Vector3(g.x, 0, g.y), 800, 600).x, 400, 'rounded to half pixels', 1e-6);
  IsoCoords.reset();
});

test('pan clamps to its limits unless the free camera is on; an empty range takes its upper end', () => {
  const free = { value: false };
  const pan = new CameraPan(free);
  pan.setPanLimits({ x: 10, y: 20, width: 100, height: 50 });
  const cases: Array<[string, { x: number; y: number }, { x: number; y: number }]> = [
    ['inside', { x: 50, y: 30 }, { x: 50, y: 30 }],
    ['below both', { x: 0, y: 0 }, { x: 10, y: 20 }],
    ['above both', { x: 500, y: 500 }, { x: 110, y: 70 }],
  ];
  for (const [what, asked, got] of cases) {
    pan.setPan(asked);
    assert.deepEqual(pan.getPan(), got, what);
  }
  pan.setPanLimits({ x: 10, y: 20, width: -30, height: 0 });
  pan.setPan({ x: 0, y: 0 });
  assert.deepEqual(pan.getPan(), { x: -20, y: 20 }, 'an empty range resolves to its upper end');
  free.value = true;
  pan.setPan({ x: 999, y: -999 });
  assert.deepEqual(pan.getPan(), { x: 999, y: -999 }, 'free camera');
  const copy = pan.getPanLimits()!;
  copy.x = 0;
  assert.equal(pan.getPanLimits()!.x, 10, 'limits are copies');
});

test('zoom stays between its floor and MAX_ZOOM and reports only real changes', () => {
  const free = { value: false };
  const zoom = new CameraZoom(free);
  const seen: number[] = [];
  zoom.onChange((z) => seen.push(z));
  zoom.setZoom(5);
  zoom.setZoom(5);
  zoom.applyStep(-0.1);
  zoom.setMinZoom(0.01); // clamped to 0.1
  assert.equal(zoom.getMinZoom(), 0.1);
  zoom.setZoom(0.05);
  zoom.setMinZoom(0.5); // raises the zoom to the new floor
  assert.deepEqual(seen, [MAX_ZOOM, 1.9, 0.1, 0.5]);
  zoom.setMinZoom(3);
  assert.equal(zoom.getMinZoom(), 1, 'floors above 1 are 1');
  assert.equal(zoom.getZoom(), 1);
  free.value = true;
  zoom.setZoom(7);
  assert.equal(zoom.getZoom(), 7, 'the free camera only keeps the zoom at least 0.1');
  zoom.setZoom(0);
  assert.equal(zoom.getZoom(), 0.1);
  free.value = false;
  zoom.reset();
  assert.equal(zoom.getZoom(), 1);
  assert.equal(zoom.getMinZoom(), 1);
  // Not-a-number requests leave zoom and floor as they were, and later clamps still work.
  zoom.setMinZoom(Number.NaN);
  zoom.setZoom(Number.NaN);
  zoom.applyStep(Number.NaN);
  assert.deepEqual([zoom.getZoom(), zoom.getMinZoom()], [1, 1]);
  zoom.setZoom(1.5);
  assert.equal(zoom.getZoom(), 1.5);
});

test('world viewport, zoom floor and pan limits keep the view on the map', () => {
  IsoCoords.initForMap(80);
  const helper = new MapPanningHelper({ tileHeight: () => 0 });
  // A small map: its screen bounds are smaller than the window.
  const small = mapScreenBounds({ x: 4, y: 6, width: 20, height: 30 });
  assert.deepEqual(small, { x: 120, y: 90, width: 600, height: 435 });
  const window = { x: 0, y: 0, width: 1024, height: 768 };
  const shrunk = computeWorldViewport(window, small, 0, 0);
  assert.deepEqual(shrunk, { x: 0, y: 0, width: 600, height: 435 });
  const zoom = new CameraZoom();
  zoom.setMinZoom(computeZoomFloor(shrunk, small));
  assert.equal(zoom.getMinZoom(), 1, 'the floor stays 1 when the map is smaller than the window');

  // A big map in a 800 x 600 view: zoom to 2 and back, the pan stays inside.
  const big = mapScreenBounds({ x: 4, y: 6, width: 150, height: 200 });
  const view = computeWorldViewport({ x: 0, y: 0, width: 1000, height: 700 }, big, 200, 100);
  assert.deepEqual(view, { x: 0, y: 0, width: 800, height: 600 });
  const pan = new CameraPan();
  const o = helper.getScreenPanOrigin();
  const visible = (z: number) => {
    const p = pan.getPan();
    const cx = o.x + p.x;
    const cy = o.y + p.y;
    return { left: cx - 400 / z, right: cx + 400 / z, top: cy - 300 / z, bottom: cy + 300 / z };
  };
  for (const z of [1, 2, 1]) {
    pan.setPanLimits(helper.panLimitsForZoom(view, big, z));
    pan.setPan({ x: -1e6, y: -1e6 });
    let v = visible(z);
    assert.ok(v.left >= big.x && v.top >= big.y - 1, `zoom ${z}: top-left inside (${v.left}, ${v.top})`);
    pan.setPan({ x: 1e6, y: 1e6 });
    v = visible(z);
    assert.ok(v.right <= big.x + big.width, `zoom ${z}: right edge inside`);
    assert.ok(v.bottom <= big.y + big.height, `zoom ${z}: bottom edge inside`);
  }
  // The pan aimed at a cell centre at its height.
  const raised = new MapPanningHelper({ tileHeight: (rx, ry) => (rx === 10 && ry === 50 ? 4 : undefined) });
  const p = raised.computeCameraPanFromTile(10, 50);
  const centre = IsoCoords.tile3dToScreen(10.5, 50.5, 4);
  assert.deepEqual(p, { x: Math.floor(centre.x - o.x), y: Math.floor(centre.y - o.y) });
  const missing = raised.computeCameraPanFromTile(11, 50);
  const flat = IsoCoords.tile3dToScreen(11.5, 50.5, 0);
  assert.deepEqual(missing, { x: Math.floor(flat.x - o.x), y: Math.floor(flat.y - o.y) }, 'a missing cell is flat');
  IsoCoords.reset();
});

// A map with a plateau (height 4) for rx < 6 and flat ground beyond; cells 0..19 x 0..19.
function plateauMap() {
  const tiles = new Map<string, PickTile>();
  for (let ry = 0; ry < 20; ry++)
    for (let rx = 0; rx < 20; rx++) tiles.set(`${rx}_${ry}`, { rx, ry, z: rx < 6 ? 4 : 0 });
  return { getTile: (rx: number, ry: number) => tiles.get(`${rx}_${ry}`) };
}

test('picking finds the raised cell in front before the ground behind it', () => {
  IsoCoords.initForMap(40);
  const map = plateauMap();
  const view = { viewport: { x: 0, y: 0, width: 800, height: 600 }, zoom: 1, pan: { x: 0, y: 0 } };
  const picker = new MapTileIntersectHelper(map, () => view);
  // Aim the view at cell (8, 10) and pick round trips of cell centres.
  view.pan = new MapPanningHelper({ tileHeight: (rx, ry) => map.getTile(rx, ry)?.z }).computeCameraPanFromTile(8, 10);
  for (const cell of [map.getTile(8, 10)!, map.getTile(7, 12)!, map.getTile(5, 9)!, map.getTile(3, 12)!]) {
    const p = picker.getTileCenterScreenPoint(cell);
    assert.deepEqual(picker.getTileAtScreenPoint(p), cell, `centre of (${cell.rx}, ${cell.ry})`);
  }
  // The raised cell (5, 9) is drawn 60 px up; its diamond covers where the ground cells
  // (7, 11) and around would be at height 0: the raised cell wins.
  const raised = map.getTile(5, 9)!;
  const atRaised = picker.getTileCenterScreenPoint(raised);
  const behind = picker.getTileCenterScreenPoint({ rx: 5, ry: 9, z: 0 });
  assert.notDeepEqual(picker.getTileAtScreenPoint(behind), raised, 'the raised cell is not under its ground spot');
  assert.deepEqual(picker.getTileAtScreenPoint(atRaised), raised);
  // The ground spot of (3, 7) is where the raised (5, 9), two cells nearer, is drawn.
  const covered = picker.getTileCenterScreenPoint({ rx: 3, ry: 7, z: 0 });
  assert.deepEqual(picker.getTileAtScreenPoint(covered), raised, 'the nearer raised cell covers the one behind');
  // Zoomed in, the same cell centres still round trip.
  view.zoom = 2;
  assert.deepEqual(picker.getTileAtScreenPoint(picker.getTileCenterScreenPoint(raised)), raised, 'zoom 2');
  // Outside the viewport: nothing, and no warning.
  clearLogJournal();
  assert.equal(picker.getTileAtScreenPoint({ x: 801, y: 10 }), undefined);
  assert.equal(logJournal().length, 0);
  IsoCoords.reset();
});

test('a point above the map top edge picks no tile and warns', () => {
  IsoCoords.initForMap(40);
  const map = plateauMap();
  const view = { viewport: { x: 0, y: 0, width: 800, height: 600 }, zoom: 1, pan: { x: 0, y: 0 } };
  const picker = new MapTileIntersectHelper(map, () => view);
  view.pan = new MapPanningHelper({ tileHeight: () => 0 }).computeCameraPanFromTile(0, 0);
  const top = picker.getTileCenterScreenPoint({ rx: 0, ry: 0, z: 0 });
  clearLogJournal();
  assert.equal(picker.getTileAtScreenPoint({ x: top.x, y: top.y - 100 }), undefined);
  const warnings = logJournal().filter((r) => r.level === 'warn');
  assert.equal(warnings.length, 1);
  assert.match(warnings[0]!.message, /^Tile coordinates \(-?\d+,-?\d+\) out of range$/);
  IsoCoords.reset();
});

test('renderable containers queue children until their next update', () => {
  const calls: string[] = [];
  const child = (name: string) => {
    const node = new THREE.Object3D();
    return {
      create3DObject: () => calls.push(`create ${name}`),
      get3DObject: () => node,
      update: (time: number) => calls.push(`update ${name} ${time}`),
    };
  };
  const root = new THREE.Object3D();
  const container = new RenderableContainer(root);
  const a = child('a');
  const b = child('b');
  container.add(a, b);
  container.remove(b); // still queued: just dropped
  assert.equal(root.children.length, 0, 'nothing attached before the update');
  container.update(5);
  assert.deepEqual(calls, ['create a', 'update a 5']);
  assert.equal(root.children.length, 1);
  container.remove(a);
  assert.equal(root.children.length, 0, 'an attached child is detached');
  const orphan = new RenderableContainer();
  orphan.add(child('c'));
  assert.throws(() => orphan.update(0), { message: MISSING_OBJECT_MESSAGE });
});

// Screen pixels of a vertex seen by the world camera at zoom 1.
function project(p: Float32Array, i: number) {
  const v = new THREE.Vector3(p[i * 3]!, p[i * 3 + 1]!, p[i * 3 + 2]!);
  const q = new THREE.Quaternion().setFromEuler(new THREE.Euler(-Math.PI / 6, Math.PI / 4, 0, 'YXZ')).invert();
  v.applyQuaternion(q);
  const px = Math.cos(Math.PI / 4) * (256 / 30);
  return { x: v.x / px, y: -v.y / px, depth: v.z / px };
}

test('sprite geometry lands on the same pixels as the engine builds the terrain with', () => {
  const base = { textureWidth: 128, textureHeight: 64, area: { x: 2, y: 4, width: 60, height: 30 } };
  const cases = [
    { what: 'centred, top at the anchor', r: { ...base, align: { x: 0, y: -1 } }, box: [-30, 0, 0, 30, 30] },
    {
      what: 'top-left at the offset',
      r: { ...base, align: { x: 1, y: -1 }, offset: { x: -12, y: 5 } },
      box: [-12, 5, 18, 48, 35],
    },
    {
      what: 'depth sprite folds at its anchor',
      r: { ...base, align: { x: 1, y: -1 }, offset: { x: -12, y: 5 }, depth: true },
      box: [-12, 5, 0, 48, 35],
    },
    {
      what: 'anchor outside the frame folds at the middle',
      r: { ...base, align: { x: 1, y: -1 }, offset: { x: 8, y: 5 }, depth: true },
      box: [8, 5, 38, 68, 35],
    },
  ];
  for (const { what, r, box } of cases) {
    const { positions, uvs } = spriteArrays(r);
    const [left, top, split, right, bottom] = box as [number, number, number, number, number];
    near(project(positions, 0).x, left, `${what}: left`, 1e-3);
    near(project(positions, 0).y, top, `${what}: top`, 1e-3);
    near(project(positions, 1).x, split, `${what}: split`, 1e-3);
    near(project(positions, 4).x, split, `${what}: quads meet`, 1e-3);
    near(project(positions, 7).x, right, `${what}: right`, 1e-3);
    near(project(positions, 7).y, bottom, `${what}: bottom`, 1e-3);
    near(uvs[0]!, 2.5 / 128, `${what}: u0`);
    near(uvs[1]!, 1 - 4.5 / 64, `${what}: v top`);
  }
  const folded = spriteArrays(cases[2]!.r);
  near(project(folded.positions, 1).depth, 0, 'anchor column nearest', 1e-3);
  near(project(folded.positions, 0).depth, (-0.8 * 12) / Math.cos(Math.PI / 6), 'left edge recedes', 1e-3);
  const flat = spriteArrays({ ...base, align: { x: 0, y: -1 }, flat: true });
  for (let i = 0; i < 8; i++) near(flat.positions[i * 3 + 1]!, 0, `flat vertex ${i} on the ground`, 1e-3);
});

test('renderer and shadow settings', () => {
  assert.equal(clampPixelRatio(1, 2), 2);
  assert.equal(clampPixelRatio(2, 2), 3);
  assert.equal(clampPixelRatio(0.25, 1), 0.5);
  assert.equal(shadowMapSize(ShadowQuality.Low, false), 2048);
  assert.equal(shadowMapSize(ShadowQuality.High, false), 8192);
  assert.equal(shadowMapSize(ShadowQuality.High, true), 1024);
  assert.throws(() => shadowMapSize(7 as ShadowQuality, false), { message: 'Unsupported shadow quality "7"' });
});

test('the scene lights take the map tint only when the record forces it', () => {
  const scene = WorldScene.factory({ x: 0, y: 0, width: 800, height: 600 }, { value: false }, { value: 0 });
  const record = { ambient: 1.25, red: 0.5, green: 0.75, blue: 1.5 };
  for (const [forceTint, tint] of [
    [false, [1, 1, 1]],
    [true, [0.5, 0.75, 1.5]],
  ] as const) {
    scene.applyLighting({ ...record, forceTint });
    for (const light of [scene.ambientLight, scene.directionalLight])
      assert.deepEqual(light.color.toArray(), tint, `forceTint ${forceTint}`);
    assert.equal(scene.ambientLight.intensity, 1.25 * 0.8);
    assert.equal(scene.directionalLight.intensity, 1.25);
  }
  scene.dispose();
});

test('world-to-screen with and without the camera agree; distances to the viewport and boxes', () => {
  IsoCoords.initForMap(80);
  const viewport = { x: 10, y: 20, width: 800, height: 600 };
  const camera = createCamera(viewport);
  const pan = { x: 300, y: 200 };
  placeCamera(camera, viewport, pan, 1, 1);
  camera.updateMatrixWorld(true);
  const withCamera = new WorldViewportHelper(() => ({ camera, viewport, pan }));
  const without = new WorldViewportHelper(() => ({ viewport, pan }));
  for (const v of [
    { x: 2560, y: 0, z: 7680 },
    { x: 4000, y: Coords.tileHeightToWorld(3), z: 9000 },
  ]) {
    const a = withCamera.worldToScreen(v);
    const b = without.worldToScreen(v);
    near(a.x, b.x, 'x', 1e-6);
    near(a.y, b.y, 'y', 1e-6);
  }
  const o = IsoCoords.worldToScreen(0, 0);
  const g = IsoCoords.screenToWorld(o.x + pan.x, o.y + pan.y);
  const centre = { x: g.x, y: 0, z: g.y };
  const off = withCamera.distanceToViewportCenter(centre);
  near(off.x, 0, 'centre x', 1e-6);
  near(off.y, 0, 'centre y', 1e-6);
  assert.equal(withCamera.distanceToViewport(centre), 0);
  // 500 px right of the centre: 500 - 399 - ... beyond the right edge (x + width - 1).
  const right = IsoCoords.screenToWorld(o.x + pan.x + 500, o.y + pan.y);
  near(withCamera.distanceToViewport({ x: right.x, y: 0, z: right.y }), 500 - 399, 'outside on the right', 1e-6);
  assert.ok(withCamera.intersectsScreenBox(centre, { x: 400, y: 310, width: 20, height: 20 }));
  assert.ok(!withCamera.intersectsScreenBox(centre, { x: 0, y: 0, width: 20, height: 20 }));
  IsoCoords.reset();
});

test('the UI camera maps pixels one to one, y down; menus centre in 800 x 600', () => {
  const viewport = { x: 0, y: 0, width: 1024, height: 768 };
  const camera = createUiCamera(viewport);
  for (const [x, y] of [
    [0, 0],
    [1024, 768],
    [100, 700],
  ] as const) {
    const p = new THREE.Vector3(x, y, 0).project(camera);
    near(((p.x + 1) / 2) * 1024, x, `x of (${x}, ${y})`, 1e-6);
    near(((1 - p.y) / 2) * 768, y, `y of (${x}, ${y})`, 1e-6);
  }
  assert.deepEqual(menuViewport(viewport), { x: 112, y: 84, width: 800, height: 600 });
  assert.deepEqual(menuViewport({ x: 0, y: 0, width: 640, height: 480 }), { x: 0, y: 0, width: 800, height: 600 });
});
