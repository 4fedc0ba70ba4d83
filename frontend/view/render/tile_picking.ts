// Which cell lies under a screen point, and where a cell's centre is drawn.
//
// The ground is not flat: a raised cell in front covers the cells behind it,
// so the point is tried as the ground cell it would hit at height 0 and at
// 15, 30 and 45 px higher, and every candidate cell that could rise far
// enough to cover the point is tested against its raised diamond. The last
// candidate hit is the nearest to the viewer and wins.
import { log } from '../../frame/log';
import { IsoCoords } from './coords';
import type { Point2 } from './coords';
import type { Rect } from './camera';

export interface PickTile {
  rx: number;
  ry: number;
  z: number;
}

export interface PickMap<T extends PickTile = PickTile> {
  getTile(rx: number, ry: number): T | undefined;
}

// The view state picking reads, current at the call.
export interface PickView {
  viewport: Rect;
  zoom: number;
  pan: Point2;
}

const ATTEMPT_STEP_PX = 15;
const ATTEMPTS = 4;
const DIAGONAL_CANDIDATES = 30;
const OVERLAP = 1.1;

function inside(p: Point2, r: Rect): boolean {
  return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

function sign(p: Point2, a: Point2, b: Point2): number {
  return (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
}

function inTriangle(p: Point2, a: Point2, b: Point2, c: Point2): boolean {
  const d1 = sign(p, a, b);
  const d2 = sign(p, b, c);
  const d3 = sign(p, c, a);
  const negative = d1 < 0 || d2 < 0 || d3 < 0;
  const positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

export class MapTileIntersectHelper<T extends PickTile = PickTile> {
  constructor(
    private readonly map: PickMap<T>,
    private readonly view: () => PickView,
  ) {}

  getTileAtScreenPoint(p: Point2, heightOffset = 0): T | undefined {
    return this.intersectTilesByScreenPos(p, heightOffset)[0];
  }

  // Every hit cell, the nearest to the viewer first.
  intersectTilesByScreenPos(p: Point2, heightOffset = 0): T[] {
    const view = this.view();
    if (!inside(p, view.viewport)) return [];
    const zoom = Number.isFinite(view.zoom) && view.zoom > 0 ? view.zoom : 1;
    const o = IsoCoords.worldToScreen(0, 0);
    const vp = view.viewport;
    for (let attempt = 0; attempt < ATTEMPTS; attempt++) {
      const y = p.y - attempt * ATTEMPT_STEP_PX;
      const sx = (p.x - vp.x - vp.width / 2) / zoom + o.x + view.pan.x;
      const sy = (y - vp.y - vp.height / 2) / zoom + o.y + view.pan.y + 15 * heightOffset;
      const ground = IsoCoords.screenToWorld(sx, sy);
      const rx = Math.floor(ground.x / 256);
      const ry = Math.floor(ground.y / 256);
      if (!this.map.getTile(rx, ry)) {
        log.warn(`Tile coordinates (${rx},${ry}) out of range`);
        return [];
      }
      const hits: T[] = [];
      for (const candidate of this.candidates(rx, ry, heightOffset)) {
        if (this.hits(candidate, { x: sx, y: sy }, heightOffset)) hits.unshift(candidate);
      }
      if (hits.length) return hits;
    }
    return [];
  }

  getTileCenterScreenPoint(tile: PickTile, heightOffset = 0): Point2 {
    const view = this.view();
    const o = IsoCoords.worldToScreen(0, 0);
    const p = IsoCoords.tile3dToScreen(tile.rx + 0.5, tile.ry + 0.5, tile.z + heightOffset);
    return {
      x: view.zoom * (p.x - o.x - view.pan.x) + view.viewport.x + view.viewport.width / 2,
      y: view.zoom * (p.y - o.y - view.pan.y) + view.viewport.y + view.viewport.height / 2,
    };
  }

  // Cells that could cover the ground cell: further along the diagonal
  // towards the viewer (they would have to be raised), or all around when a
  // height offset moves the picture.
  private candidates(rx: number, ry: number, heightOffset: number): T[] {
    const out: T[] = [];
    if (heightOffset !== 0) {
      const r = Math.max(4, Math.ceil(Math.abs(heightOffset)) + 4);
      for (let y = ry - r; y <= ry + r; y++)
        for (let x = rx - r; x <= rx + r; x++) {
          const tile = this.map.getTile(x, y);
          if (tile) out.push(tile);
        }
      return out;
    }
    for (let i = 0; i < DIAGONAL_CANDIDATES; i++) {
      for (const [x, y] of [
        [rx + i, ry + i],
        [rx + i + 1, ry + i],
        [rx + i, ry + i + 1],
      ] as const) {
        const tile = this.map.getTile(x, y);
        if (tile) out.push(tile);
      }
    }
    return out;
  }

  private hits(tile: T, s: Point2, heightOffset: number): boolean {
    const h = tile.z + heightOffset;
    const a = IsoCoords.tile3dToScreen(tile.rx, tile.ry, h);
    const b = IsoCoords.tile3dToScreen(tile.rx, tile.ry + OVERLAP, h);
    const c = IsoCoords.tile3dToScreen(tile.rx + OVERLAP, tile.ry, h);
    const d = IsoCoords.tile3dToScreen(tile.rx + OVERLAP, tile.ry + OVERLAP, h);
    return inTriangle(s, a, b, c) || inTriangle(s, d, b, c);
  }
}
