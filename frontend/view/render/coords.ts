// The isometric coordinate systems of the view and their constants.
//
// World space is right-handed, ground in the x/z plane, y up, measured in
// leptons (256 to a cell); a world position (x, y, z) lies on cell
// (floor(x / 256), floor(z / 256)). Heights are height levels: one level is
// 128 x zScale world units and is drawn 15 px high. The iso-screen plane is
// the unzoomed, unpanned screen position of a world point in CSS pixels, y
// pointing down; a cell's diamond is 60 x 30 px there.

export interface Point2 {
  x: number;
  y: number;
}
export interface Point3 {
  x: number;
  y: number;
  z: number;
}

export const ISO_TILE_SIZE = 30;
export const LEPTONS_PER_TILE = 256;
export const ISO_WORLD_SCALE = LEPTONS_PER_TILE / ISO_TILE_SIZE;
export const ISO_CAMERA_ALPHA = Math.PI / 6;
export const ISO_CAMERA_BETA = Math.PI / 4;
export const COS_ISO_CAMERA_BETA = Math.cos(ISO_CAMERA_BETA);
const Z_SCALE = Math.cos(Math.PI / 4) / Math.cos(Math.PI / 6);
const HEIGHT_LEVEL_PX = 15;

export const Coords = {
  ISO_TILE_SIZE,
  LEPTONS_PER_TILE,
  ISO_WORLD_SCALE,
  ISO_CAMERA_ALPHA,
  ISO_CAMERA_BETA,
  COS_ISO_CAMERA_BETA,
  zScale: Z_SCALE,

  getWorldTileSize(): number {
    return LEPTONS_PER_TILE;
  },
  tileToWorld(x: number, y: number): Point2 {
    return { x: x * LEPTONS_PER_TILE, y: y * LEPTONS_PER_TILE };
  },
  tileHeightToWorld(h: number): number {
    return h * 128 * Z_SCALE;
  },
  worldToTileHeight(worldY: number): number {
    return worldY / (128 * Z_SCALE);
  },
  tile3dToWorld(x: number, y: number, h: number): Point3 {
    return { x: x * LEPTONS_PER_TILE, y: h * 128 * Z_SCALE, z: y * LEPTONS_PER_TILE };
  },
  screenDistanceToWorld(dx: number, dy: number): Point2 {
    return {
      x: Math.floor(((dx + 2 * dy) / 2) * ISO_WORLD_SCALE),
      y: Math.floor(((2 * dy - dx) / 2) * ISO_WORLD_SCALE),
    };
  },
  vecWorldToGround(v: Point3): Point2 {
    return { x: v.x, y: v.z };
  },
  vecGroundToWorld(v: Point2): Point3 {
    return { x: v.x, y: 0, z: v.y };
  },
};

export const COORDS_NOT_INITIALIZED = 'Coords not initialized with world origin';

let worldOrigin: Point2 | undefined;

function origin(): Point2 {
  if (!worldOrigin) throw new Error(COORDS_NOT_INITIALIZED);
  return worldOrigin;
}

export const IsoCoords = {
  // Set once per match before the world is built: (0, map-file width x 256).
  init(originPoint: Point2): void {
    worldOrigin = { x: originPoint.x, y: originPoint.y };
  },
  // The origin for a map whose full bounds are `fullWidth` half-cells wide.
  initForMap(fullWidth: number): void {
    IsoCoords.init({ x: 0, y: fullWidth * 128 });
  },
  reset(): void {
    worldOrigin = undefined;
  },
  getWorldOrigin(): Point2 {
    return { ...origin() };
  },
  worldToScreen(x: number, y: number): Point2 {
    const o = origin();
    const sx = (x - o.x) / ISO_WORLD_SCALE;
    const sy = (y - o.y) / ISO_WORLD_SCALE;
    return { x: sx - sy, y: (sx + sy) / 2 };
  },
  screenToWorld(sx: number, sy: number): Point2 {
    const o = origin();
    return { x: ((sx + 2 * sy) / 2) * ISO_WORLD_SCALE + o.x, y: ((2 * sy - sx) / 2) * ISO_WORLD_SCALE + o.y };
  },
  vecWorldToScreen(v: Point3): Point2 {
    const p = IsoCoords.worldToScreen(v.x, v.z);
    return { x: p.x, y: p.y - IsoCoords.tileHeightToScreen(Coords.worldToTileHeight(v.y)) };
  },
  tileToScreen(x: number, y: number): Point2 {
    const w = Coords.tileToWorld(x, y);
    return IsoCoords.worldToScreen(w.x, w.y);
  },
  tileHeightToScreen(h: number): number {
    return h * HEIGHT_LEVEL_PX;
  },
  tile3dToScreen(x: number, y: number, h: number): Point2 {
    const p = IsoCoords.tileToScreen(x, y);
    return { x: p.x, y: p.y - h * HEIGHT_LEVEL_PX };
  },
  screenTileToScreen(x: number, y: number): Point2 {
    return { x: x * ISO_TILE_SIZE, y: (y * ISO_TILE_SIZE) / 2 };
  },
  screenToScreenTile(x: number, y: number): Point2 {
    return { x: x / ISO_TILE_SIZE, y: (y * 2) / ISO_TILE_SIZE };
  },
  screenTileToWorld(x: number, y: number): Point2 {
    const s = IsoCoords.screenTileToScreen(x, y);
    return IsoCoords.screenToWorld(s.x, s.y);
  },
  getScreenTileSize(): Point2 {
    const a = IsoCoords.tileToScreen(0, 0);
    const right = IsoCoords.tileToScreen(1, 0);
    const left = IsoCoords.tileToScreen(0, 1);
    const bottom = IsoCoords.tileToScreen(1, 1);
    return { x: right.x - left.x, y: bottom.y - a.y };
  },
};
