// The terrain of a map as the engine builds it for the view (C++:
// data/view/terrain_mesh.h, engine/terrain_bindings.cpp): the cells drawn,
// the merged vertex arrays of their sprites, the packed tile atlas and the
// theater's iso palette, handed over once per map. Everything is copied out
// of the engine's memory at once: its views go stale at the builder's next
// call or when the engine's memory grows.
import { unwrap } from '../../engine/engine_module';
import type { EngineClasses } from '../../engine/engine_module';
import type { MapLighting } from './lighting';
import type { AtlasRect } from '../render/index_atlas';

export interface TerrainCellData {
  rx: number;
  ry: number;
  z: number;
  rampType: number;
  tileNum: number;
  subTile: number;
  variant: number;
  bitmap: number;
  terrainType: number;
}

export interface TerrainMapInfo {
  name: string;
  theater: string;
  width: number;
  height: number;
  localSize: { x: number; y: number; width: number; height: number };
  startingLocations: { rx: number; ry: number }[];
  lighting: MapLighting;
  ionLighting: MapLighting;
}

export interface TerrainData {
  map: TerrainMapInfo;
  cells: TerrainCellData[];
  positions: Float32Array;
  uvs: Float32Array;
  indices: Uint32Array;
  atlas: { width: number; height: number; pixels: Uint8Array; rects: AtlasRect[] };
  palette: Uint8Array;
  animations: { cell: number; name: string; offsetX: number; offsetY: number }[];
  skippedCells: number;
}

interface RawTerrain {
  map: TerrainMapInfo;
  cellStride: number;
  cells: Int32Array;
  positions: Float32Array;
  uvs: Float32Array;
  indices: Uint32Array;
  atlas: { width: number; height: number; pixels: Uint8Array; rects: Int32Array };
  palette: Uint8Array;
  animations: TerrainData['animations'];
  skippedCells: number;
}

export function buildTerrainData(engine: Pick<EngineClasses, 'TerrainBuilder'>, mapName: string): TerrainData {
  if (!engine.TerrainBuilder) throw new Error('The engine module has no binding "TerrainBuilder"');
  const builder = new engine.TerrainBuilder();
  try {
    const raw = unwrap(builder.build(mapName)) as RawTerrain;
    const cells: TerrainCellData[] = [];
    const s = raw.cellStride;
    for (let i = 0; i + s <= raw.cells.length; i += s) {
      const c = raw.cells;
      cells.push({
        rx: c[i]!,
        ry: c[i + 1]!,
        z: c[i + 2]!,
        rampType: c[i + 3]!,
        tileNum: c[i + 4]!,
        subTile: c[i + 5]!,
        variant: c[i + 6]!,
        bitmap: c[i + 7]!,
        terrainType: c[i + 8]!,
      });
    }
    const rects: AtlasRect[] = [];
    for (let i = 0; i + 4 <= raw.atlas.rects.length; i += 4) {
      const r = raw.atlas.rects;
      rects.push({ x: r[i]!, y: r[i + 1]!, width: r[i + 2]!, height: r[i + 3]! });
    }
    return {
      map: structuredClone(raw.map),
      cells,
      positions: raw.positions.slice(),
      uvs: raw.uvs.slice(),
      indices: raw.indices.slice(),
      atlas: { width: raw.atlas.width, height: raw.atlas.height, pixels: raw.atlas.pixels.slice(), rects },
      palette: raw.palette.slice(),
      animations: raw.animations.map((a) => ({ ...a })),
      skippedCells: raw.skippedCells,
    };
  } finally {
    builder.delete();
  }
}
