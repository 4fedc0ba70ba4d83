// The tile layer: every drawn cell of the map as one camera-facing sprite,
// all merged into one mesh (one draw call) over one atlas, drawn with the
// theater's iso palette. Lighting is a per-vertex colour multiplier
// (compute(Full, cell), alpha 1), so a lighting change rewrites one buffer
// and rebuilds nothing.
import * as THREE from 'three';
import { IndexTextureAtlas } from '../render/index_atlas';
import { PaletteBasicMaterial } from '../render/palette_basic_material';
import { getPaletteTexture } from '../render/palette_textures';
import { LightingType } from './lighting';
import type { Lighting, LitTile } from './lighting';
import type { TerrainData } from './terrain_data';

const VERTICES_PER_CELL = 8;
export const VERTEX_COUNT_MISMATCH = 'Vertex count mismatch';

export class MapTileLayer {
  readonly mesh: THREE.Mesh<THREE.BufferGeometry, PaletteBasicMaterial>;
  private readonly atlas = new IndexTextureAtlas();
  private readonly colorMult: THREE.BufferAttribute;
  private readonly cellIndex = new Map<string, number>();

  constructor(
    private readonly terrain: TerrainData,
    private readonly lighting: Lighting,
  ) {
    const cells = terrain.cells.length;
    // Checked against the cells the engine actually emitted: cells it left
    // out (missing tiles) are holes, never a failed build.
    if (
      terrain.positions.length !== cells * VERTICES_PER_CELL * 3 ||
      terrain.uvs.length !== cells * VERTICES_PER_CELL * 2 ||
      terrain.indices.length !== cells * 12
    )
      throw new Error(VERTEX_COUNT_MISMATCH);
    this.atlas.pack(terrain.atlas);
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(terrain.positions, 3));
    geometry.setAttribute('uv', new THREE.BufferAttribute(terrain.uvs, 2));
    this.colorMult = new THREE.BufferAttribute(new Float32Array(cells * VERTICES_PER_CELL * 4), 4);
    this.colorMult.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute('colorMult', this.colorMult);
    geometry.setIndex(new THREE.BufferAttribute(terrain.indices, 1));
    const material = new PaletteBasicMaterial({
      map: this.atlas.getTexture(),
      palette: getPaletteTexture({ rgb: terrain.palette }),
      alphaTest: 0.5,
      vertexColorMultipliers: true,
    });
    this.mesh = new THREE.Mesh(geometry, material);
    this.mesh.name = 'map_tile_layer';
    this.mesh.renderOrder = -2;
    this.mesh.frustumCulled = false;
    this.mesh.matrixAutoUpdate = false;
    terrain.cells.forEach((c, i) => this.cellIndex.set(`${c.rx}_${c.ry}`, i));
    this.updateLighting(undefined);
  }

  // Rewrites the multipliers of the given cells, or of every cell.
  updateLighting(tiles: LitTile[] | undefined): void {
    const data = this.colorMult.array as Float32Array;
    const write = (i: number) => {
      const cell = this.terrain.cells[i]!;
      const [r, g, b] = this.lighting.compute(LightingType.Full, cell);
      for (let v = 0; v < VERTICES_PER_CELL; v++) data.set([r, g, b, 1], (i * VERTICES_PER_CELL + v) * 4);
    };
    if (!tiles) for (let i = 0; i < this.terrain.cells.length; i++) write(i);
    else
      for (const t of tiles) {
        const i = this.cellIndex.get(`${t.rx}_${t.ry}`);
        if (i !== undefined) write(i);
      }
    this.colorMult.needsUpdate = true;
  }

  dispose(): void {
    this.mesh.geometry.dispose();
    this.mesh.material.dispose();
    this.atlas.dispose();
  }
}

// Corner heights (in levels) of each ramp type at the corners (x 0, z 256),
// (0, 0), (256, 0), (256, 256) of a cell.
export const RAMP_CORNERS: readonly (readonly [number, number, number, number])[] = [
  [0, 0, 0, 0],
  [0, 0, 1, 1],
  [1, 0, 0, 1],
  [1, 1, 0, 0],
  [0, 1, 1, 0],
  [0, 0, 0, 1],
  [1, 0, 0, 0],
  [0, 1, 0, 0],
  [0, 0, 1, 0],
  [1, 0, 1, 1],
  [1, 1, 0, 1],
  [1, 1, 1, 0],
  [0, 1, 1, 1],
  [1, 0, 1, 2],
  [2, 1, 0, 1],
  [1, 2, 1, 0],
  [0, 1, 2, 1],
  [1, 0, 1, 0],
  [0, 1, 0, 1],
  [1, 0, 1, 0],
  [0, 1, 0, 1],
];

const LEVEL = 128 * (Math.cos(Math.PI / 4) / Math.cos(Math.PI / 6));

// The ground that receives the directional light's shadows: one quad per
// cell following its ramp, just above the terrain, drawing only shadow.
export function createGroundShadowSurface(terrain: TerrainData): THREE.Mesh {
  const cells = terrain.cells;
  const positions = new Float32Array(cells.length * 4 * 3);
  const indices = new Uint32Array(cells.length * 6);
  cells.forEach((c, i) => {
    const corners = RAMP_CORNERS[c.rampType] ?? RAMP_CORNERS[0]!;
    const xz = [
      [0, 256],
      [0, 0],
      [256, 0],
      [256, 256],
    ] as const;
    xz.forEach(([x, z], k) => {
      positions.set([c.rx * 256 + x, (c.z + corners[k]!) * LEVEL + 0.05, c.ry * 256 + z], (i * 4 + k) * 3);
    });
    const b = i * 4;
    indices.set([b, b + 3, b + 1, b + 1, b + 3, b + 2], i * 6);
  });
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setIndex(new THREE.BufferAttribute(indices, 1));
  const mesh = new THREE.Mesh(geometry, new THREE.ShadowMaterial({ opacity: 0.5 }));
  mesh.name = 'map_surface_shadow';
  mesh.receiveShadow = true;
  mesh.renderOrder = 5;
  mesh.frustumCulled = false;
  return mesh;
}
