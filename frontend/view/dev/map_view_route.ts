// The developer map view ("#/mapview/<map name>", linked from no menu): the
// named map of the mounted game drawn by the world scene under the match
// frame loop, with mouse-wheel zoom and arrow-key panning. Tests and
// screenshots drive it through window.__KESTRUM_MAPVIEW__ (picking, cell
// centres, draw calls, pixels read right after a draw).
//
// The loop runs a match on the map through the door (MatchSession: the
// local player and one AI, the lobby's defaults) at 30 ticks a second; a map
// the match set-up refuses is drawn with a clock that only counts ticks, with
// a warning. The terrain is built from the map either way.
import * as THREE from 'three';
import type { Application } from '../../frame/application';
import { MatchSession } from '../../engine/match_session';
import type { RouteHandler } from '../../frame/routing';
import { log } from '../../frame/log';
import { CameraZoomControls } from '../render/camera';
import type { Rect } from '../render/camera';
import { IsoCoords } from '../render/coords';
import type { Point2 } from '../render/coords';
import { GameAnimationLoop, browserScheduler } from '../render/animation_loops';
import type { LoopTurnManager } from '../render/animation_loops';
import { MapPanningHelper, computeWorldViewport, computeZoomFloor, mapScreenBounds } from '../render/map_panning';
import { Renderer, clampPixelRatio } from '../render/renderer';
import { MapTileIntersectHelper } from '../render/tile_picking';
import { ShadowQuality, WorldScene } from '../render/world_scene';
import { Lighting } from '../terrain/lighting';
import { LightingDirector } from '../terrain/lighting_director';
import { MapRenderable } from '../terrain/map_renderable';
import { buildTerrainData } from '../terrain/terrain_data';
import type { TerrainCellData, TerrainData } from '../terrain/terrain_data';

export const MAP_VIEW_ROUTE = '/mapview';
const PAN_STEP_PX = 40;
const TICKS_PER_SECOND = 30;

export interface MapViewDebug {
  mapName: string;
  cells: number;
  skippedCells: number;
  viewport: Rect;
  pick(x: number, y: number): { rx: number; ry: number; z: number; tileNum: number; variant: number } | null;
  tileCenter(rx: number, ry: number): Point2 | null;
  panToTile(rx: number, ry: number): void;
  setZoom(zoom: number): void;
  getPan(): Point2;
  // Draws one frame now; draw calls of the whole frame and of the tile layer alone.
  drawCalls(): { frame: number; terrain: number };
  // Draws one frame and reads canvas pixels (CSS pixels of the page) in the same task.
  pixels(points: Point2[]): [number, number, number, number][];
  ticks(): number;
  // Whether a match runs (else only the tick clock).
  match: boolean;
  cellList(): { rx: number; ry: number; z: number; tileNum: number; subTile: number; variant: number }[];
  lighting: { level: number; ambient: number; red: number; green: number; blue: number; ground: number };
  setFreeCamera(on: boolean): void;
  setPan(p: Point2): void;
  // Times `frames` drawn frames of the map against a plain scene with one
  // full-screen textured quad on the same renderer, interleaved; and the
  // match loop's frames with drawing skipped (ticks and scene update only).
  benchmark(frames: number): MapViewBenchmark;
}

export interface MapViewBenchmark {
  frames: number;
  mapMsPerFrame: number;
  quadMsPerFrame: number;
  ratio: number;
  drawCalls: { frame: number; terrain: number };
  loopCpuMsPerFrame: number;
  canvas: { width: number; height: number };
}

declare global {
  interface Window {
    __KESTRUM_MAPVIEW__?: MapViewDebug;
  }
}

// The map's playable rectangle in half-cell screen units.
export function mapLocalBounds(terrain: TerrainData): Rect {
  const { width, height, localSize } = terrain.map;
  const fullWidth = 2 * width;
  const x = Math.max(2, localSize.x);
  const w = Math.min(fullWidth - 2 - x, localSize.width);
  const cutoff = Math.max(9, cutoffHeight(terrain.cells, width));
  return {
    x: 2 * x,
    y: 2 * localSize.y - 4,
    width: 2 * w,
    height: Math.min(2 * (localSize.height + 5) - 1, 2 * height - 2 * (localSize.y - 3) - cutoff),
  };
}

// The highest cell in the lowest display row that has cells (columns 1 .. width - 5).
function cutoffHeight(cells: TerrainCellData[], mapWidth: number): number {
  const displayWidth = 2 * mapWidth - 1;
  const rows = new Map<number, number>();
  for (const c of cells) {
    const dx = c.rx - c.ry + mapWidth - 1;
    const dy = c.rx + c.ry - mapWidth - 1;
    if (dx < 1 || dx > displayWidth - 5) continue;
    rows.set(dy, Math.max(rows.get(dy) ?? 0, c.z));
  }
  const lowest = Math.max(...rows.keys());
  return Number.isFinite(lowest) ? rows.get(lowest)! : 0;
}

class TickClock implements LoopTurnManager {
  ticks = 0;
  constructor(private readonly session?: MatchSession) {}
  getTurnMillis(): number {
    return 1000 / TICKS_PER_SECOND;
  }
  doGameTurn(now: number): boolean {
    const advanced = this.session ? this.session.doGameTurn(now) : true;
    if (advanced) this.ticks++;
    return advanced;
  }
}

function startMatch(app: Application, mapName: string): MatchSession | undefined {
  try {
    return MatchSession.start(app.engine!, mapName, { players: [{ name: 'Developer' }], ais: [{}] });
  } catch (error) {
    log.warn(`[MapView] No match on ${mapName}; drawing the map alone:`, error);
    return undefined;
  }
}

export class MapViewRoute implements RouteHandler {
  private cleanups: (() => void)[] = [];

  constructor(private readonly app: Application) {}

  async start(args: string[]): Promise<void> {
    const mapName = args[0] ?? 'kduel.map';
    const engine = this.app.engine;
    if (!engine) throw new Error('The engine is not loaded');
    const doc = document;
    const terrain = buildTerrainData(engine, mapName);
    log.info(
      `[MapView] ${mapName}: ${terrain.cells.length} cells, ${terrain.skippedCells} left out, atlas ${terrain.atlas.width}x${terrain.atlas.height}`,
    );
    IsoCoords.initForMap(2 * terrain.map.width);

    const container = doc.createElement('div');
    container.id = 'kestrum-map-view';
    container.style.cssText = 'position:fixed;left:0;top:0;z-index:10;background:#000';
    doc.body.append(container);
    this.cleanups.push(() => container.remove());

    const v = this.app.viewport;
    const viewport: Rect = { x: 0, y: 0, width: v.width, height: v.height };
    const renderer = new Renderer(viewport.width, viewport.height);
    renderer.setPixelRatio(clampPixelRatio(1, window.devicePixelRatio || 1));
    renderer.init(container);
    this.cleanups.push(() => renderer.dispose());

    const local = mapLocalBounds(terrain);
    const bounds = mapScreenBounds(local);
    const worldViewport = computeWorldViewport(viewport, bounds);
    const freeCamera = { value: false };
    const scene = WorldScene.factory(worldViewport, freeCamera, { value: ShadowQuality.Off });
    const lighting = new Lighting(terrain.map.lighting);
    scene.applyLighting(lighting.getAmbient());
    this.cleanups.push(lighting.onChange(() => scene.applyLighting(lighting.getAmbient())));
    const director = new LightingDirector(lighting);
    director.init(renderer);
    this.cleanups.push(() => director.dispose());
    const map = new MapRenderable(terrain, lighting);
    scene.add(map);
    this.cleanups.push(
      () => map.dispose(),
      () => scene.dispose(),
    );

    const cellMap = new Map<string, TerrainCellData>();
    for (const c of terrain.cells) cellMap.set(`${c.rx}_${c.ry}`, c);
    const tileAt = (rx: number, ry: number) => cellMap.get(`${rx}_${ry}`);
    const panning = new MapPanningHelper({ tileHeight: (rx, ry) => tileAt(rx, ry)?.z });
    const zoom = scene.cameraZoom;
    const pan = scene.cameraPan;
    const relimit = () => pan.setPanLimits(panning.panLimitsForZoom(worldViewport, bounds, zoom.getZoom()));
    zoom.reset();
    zoom.setMinZoom(computeZoomFloor(worldViewport, bounds));
    this.cleanups.push(zoom.onChange(relimit));
    relimit();
    const start = terrain.map.startingLocations[0];
    if (start) pan.setPan(panning.computeCameraPanFromTile(start.rx, start.ry));
    else
      pan.setPan(
        panning.computeCameraPanFromScreen(
          IsoCoords.screenTileToScreen(local.x + local.width / 2, local.y + local.height / 2),
        ),
      );
    const focus = IsoCoords.screenTileToWorld(terrain.map.width, terrain.map.height);
    scene.setLightFocusPoint(focus.x, focus.y);
    renderer.addScene(scene);

    const canvas = renderer.getCanvas()!;
    const wheel = new CameraZoomControls(canvas, zoom);
    this.cleanups.push(() => wheel.dispose());
    const keys = (e: KeyboardEvent) => {
      const step: Record<string, [number, number]> = {
        ArrowLeft: [-PAN_STEP_PX, 0],
        ArrowRight: [PAN_STEP_PX, 0],
        ArrowUp: [0, -PAN_STEP_PX],
        ArrowDown: [0, PAN_STEP_PX],
      };
      const d = step[e.key];
      if (!d) return;
      e.preventDefault();
      const p = pan.getPan();
      pan.setPan({ x: p.x + d[0] / zoom.getZoom(), y: p.y + d[1] / zoom.getZoom() });
    };
    window.addEventListener('keydown', keys);
    this.cleanups.push(() => window.removeEventListener('keydown', keys));

    const session = startMatch(this.app, mapName);
    if (session) this.cleanups.push(() => session.dispose());
    const clock = new TickClock(session);
    const loop = new GameAnimationLoop(renderer, clock, browserScheduler(), {
      frameLimit: 60,
      onError: (error, source) => log.error(`[MapView] ${source} failed:`, error),
    });
    loop.start();
    this.cleanups.push(
      () => loop.stop(),
      () => renderer.flush(),
    );

    const picker = new MapTileIntersectHelper({ getTile: tileAt }, () => ({
      viewport: scene.viewport,
      zoom: zoom.getZoom(),
      pan: pan.getPan(),
    }));
    const drawNow = () => {
      renderer.update(performance.now());
      renderer.render();
    };
    const gl = () => renderer.getContext()!;
    window.__KESTRUM_MAPVIEW__ = {
      mapName,
      cells: terrain.cells.length,
      skippedCells: terrain.skippedCells,
      viewport: { ...worldViewport },
      pick: (x, y) => {
        const t = picker.getTileAtScreenPoint({ x, y });
        return t ? { rx: t.rx, ry: t.ry, z: t.z, tileNum: t.tileNum, variant: t.variant } : null;
      },
      tileCenter: (rx, ry) => {
        const t = tileAt(rx, ry);
        return t ? picker.getTileCenterScreenPoint(t) : null;
      },
      panToTile: (rx, ry) => pan.setPan(panning.computeCameraPanFromTile(rx, ry)),
      setZoom: (z) => zoom.setZoom(z),
      getPan: () => pan.getPan(),
      drawCalls: () => {
        drawNow();
        const frame = renderer.drawCalls();
        const tileMesh = map.tileLayer!.mesh;
        const hidden: { visible: boolean }[] = [];
        scene.scene.traverseVisible((node) => {
          if (node !== tileMesh && node !== scene.scene && !node.children.includes(tileMesh) && node.visible)
            hidden.push(node);
        });
        for (const node of hidden) node.visible = false;
        renderer.render();
        const terrainCalls = renderer.drawCalls();
        for (const node of hidden) node.visible = true;
        return { frame, terrain: terrainCalls };
      },
      pixels: (points) => {
        drawNow();
        const context = gl().getContext();
        const ratio = Renderer.activePixelRatio;
        const height = context.drawingBufferHeight;
        const out: [number, number, number, number][] = [];
        const px = new Uint8Array(4);
        for (const p of points) {
          context.readPixels(
            Math.floor(p.x * ratio),
            height - 1 - Math.floor(p.y * ratio),
            1,
            1,
            context.RGBA,
            context.UNSIGNED_BYTE,
            px,
          );
          out.push([px[0]!, px[1]!, px[2]!, px[3]!]);
        }
        return out;
      },
      ticks: () => clock.ticks,
      match: session !== undefined,
      cellList: () =>
        terrain.cells.map((c) => ({
          rx: c.rx,
          ry: c.ry,
          z: c.z,
          tileNum: c.tileNum,
          subTile: c.subTile,
          variant: c.variant,
        })),
      lighting: { ...terrain.map.lighting },
      setFreeCamera: (on) => {
        freeCamera.value = on;
        if (!on) relimit();
      },
      setPan: (p) => pan.setPan(p),
      benchmark: (frames) => {
        loop.stop();
        try {
          return runBenchmark(renderer, frames, clock, () => window.__KESTRUM_MAPVIEW__!.drawCalls());
        } finally {
          loop.start();
        }
      },
    };
    this.cleanups.push(() => delete window.__KESTRUM_MAPVIEW__);
  }

  destroy(): void {
    for (const cleanup of this.cleanups.splice(0).reverse()) {
      try {
        cleanup();
      } catch (error) {
        log.warn('[MapView] Clean-up failed:', error);
      }
    }
    IsoCoords.reset();
  }
}

function runBenchmark(
  renderer: Renderer,
  frames: number,
  clock: LoopTurnManager,
  drawCalls: () => { frame: number; terrain: number },
): MapViewBenchmark {
  const gl = renderer.getContext()!;
  const context = gl.getContext();
  const size = gl.getSize(new THREE.Vector2());
  const pixel = new Uint8Array(4);
  // Reading a pixel waits for the frame to be drawn, so each timing covers the GPU's work too.
  const finish = () => context.readPixels(0, 0, 1, 1, context.RGBA, context.UNSIGNED_BYTE, pixel);
  const quadScene = new THREE.Scene();
  const quadCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
  const texels = new Uint8Array(size.x * size.y * 4);
  for (let i = 0; i < texels.length; i++) texels[i] = (i * 2654435761) >>> 24;
  const texture = new THREE.DataTexture(texels, size.x, size.y, THREE.RGBAFormat);
  texture.needsUpdate = true;
  const quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), new THREE.MeshBasicMaterial({ map: texture }));
  quadScene.add(quad);
  const drawMap = () => {
    renderer.update(performance.now());
    renderer.render();
  };
  const drawQuad = () => {
    gl.setViewport(0, 0, size.x, size.y);
    gl.clear();
    gl.render(quadScene, quadCamera);
  };
  for (let i = 0; i < 10; i++) {
    drawMap();
    drawQuad();
    finish();
  }
  let mapMs = 0;
  let quadMs = 0;
  for (let i = 0; i < frames; i++) {
    let t = performance.now();
    drawMap();
    finish();
    mapMs += performance.now() - t;
    t = performance.now();
    drawQuad();
    finish();
    quadMs += performance.now() - t;
  }
  // The match loop's own work per frame, drawing skipped: a tick and the scene update.
  const t = performance.now();
  for (let i = 0; i < frames; i++) {
    clock.doGameTurn(performance.now());
    renderer.update(performance.now());
  }
  const loopMs = performance.now() - t;
  quad.geometry.dispose();
  quad.material.dispose();
  texture.dispose();
  return {
    frames,
    mapMsPerFrame: mapMs / frames,
    quadMsPerFrame: quadMs / frames,
    ratio: mapMs / quadMs,
    drawCalls: drawCalls(),
    loopCpuMsPerFrame: loopMs / frames,
    canvas: { width: size.x, height: size.y },
  };
}

// Registers the developer routes on a booted page whose menus are not built
// yet, and routes to the current fragment.
export function startDeveloperRoutes(app: Application): void {
  app.router.register(MAP_VIEW_ROUTE, () => new MapViewRoute(app));
  app.router.listen();
  void app.router.route();
}
