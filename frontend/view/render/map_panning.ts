// Where the world view may look: the map's screen bounds, the world
// viewport, the zoom floor, the pan limits and the pan that aims at a cell.
//
// Map bounds are kept in half-cell screen units (the map model's local
// rectangle); pan is in iso-screen pixels measured from the pan origin, the
// iso-screen position of world point (0, 0).
import { IsoCoords } from './coords';
import type { Point2, Point3 } from './coords';
import type { Rect } from './camera';

export interface PanningMap {
  // The cell's height, or undefined when the map has no such cell.
  tileHeight(rx: number, ry: number): number | undefined;
}

export function mapScreenBounds(local: Rect): Rect {
  const topLeft = IsoCoords.screenTileToScreen(local.x, local.y);
  const bottomRight = IsoCoords.screenTileToScreen(local.x + local.width, local.y + local.height - 1);
  return { x: topLeft.x, y: topLeft.y, width: bottomRight.x - topLeft.x, height: bottomRight.y - topLeft.y };
}

// The part of the application viewport the world is drawn into, anchored at
// its top left and never larger than the map on screen.
export function computeWorldViewport(
  viewport: Rect,
  mapBounds: Pick<Rect, 'width' | 'height'>,
  sidebarWidth = 0,
  actionBarHeight = 0,
): Rect {
  return {
    x: viewport.x,
    y: viewport.y,
    width: Math.max(1, Math.min(mapBounds.width, viewport.width - sidebarWidth)),
    height: Math.max(1, Math.min(mapBounds.height, viewport.height - actionBarHeight)),
  };
}

// The zoom below which the view would show more than the map (before
// setMinZoom keeps it in [0.1, 1]).
export function computeZoomFloor(worldViewport: Rect, mapBounds: Rect): number {
  return Math.max(
    worldViewport.width / Math.max(1, mapBounds.width - 1),
    worldViewport.height / Math.max(1, mapBounds.height - 1),
  );
}

export class MapPanningHelper {
  constructor(private readonly map: PanningMap) {}

  getScreenPanOrigin(): Point2 {
    return IsoCoords.worldToScreen(0, 0);
  }

  // Aims at the centre of the cell at its height; a cell the map lacks is
  // taken at height 0 (the map's placeholder).
  computeCameraPanFromTile(rx: number, ry: number): Point2 {
    const z = this.map.tileHeight(rx, ry) ?? 0;
    const p = IsoCoords.tile3dToScreen(rx + 0.5, ry + 0.5, z);
    return this.computeCameraPanFromScreen(p);
  }

  computeCameraPanFromWorld(v: Point3): Point2 {
    return this.computeCameraPanFromScreen(IsoCoords.vecWorldToScreen(v));
  }

  computeCameraPanFromScreen(p: Point2): Point2 {
    const o = this.getScreenPanOrigin();
    return { x: Math.floor(p.x - o.x), y: Math.floor(p.y - o.y) };
  }

  computeCameraPanLimits(zoomedViewport: Pick<Rect, 'width' | 'height'>, mapBounds: Rect): Rect {
    const vw = zoomedViewport.width;
    const vh = zoomedViewport.height;
    const o = this.getScreenPanOrigin();
    return {
      x: Math.ceil(mapBounds.x - o.x + vw / 2),
      y: Math.ceil(mapBounds.y - o.y + vh / 2 - 1),
      width: mapBounds.width - vw - 1,
      height: mapBounds.height - vh - 1,
    };
  }

  // The limits for a zoom (at least 0.1) and a world viewport.
  panLimitsForZoom(worldViewport: Rect, mapBounds: Rect, zoom: number): Rect {
    const z = Math.max(0.1, zoom);
    return this.computeCameraPanLimits({ width: worldViewport.width / z, height: worldViewport.height / z }, mapBounds);
  }
}
