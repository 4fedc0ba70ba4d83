// The shroud layer: one flat sprite per shroud cell, at the map cell the
// shroud cell names at height 0, all merged into one mesh drawn last and
// multiplied onto the frame (frame colour x shroud grey). The texture
// coordinates of every frame of the shroud sprite are computed once, so a
// cell whose frame changes only gets its 8 coordinate pairs copied.
import * as THREE from 'three';
import { Coords } from '../render/coords';
import { IndexTextureAtlas } from '../render/index_atlas';
import { PaletteBasicMaterial } from '../render/palette_basic_material';
import { getPaletteTexture } from '../render/palette_textures';
import { spriteArrays, SPRITE_INDICES } from '../render/sprite_geometry';
import type { PackedSprite } from '../render/sprite_atlas';
import { ShroudFrames, fromShroudCoords } from './shroud_frames';
import type { ShroudChange, ShroudGrid } from './shroud_frames';

const VERTICES = 8;
export const SHROUD_FRAME_COUNT = 47;

// Indices 0 and 1 black, the rest a grey ramp: the multiplier of the frame.
export function shroudPalette(): Uint8Array {
  const rgb = new Uint8Array(256 * 3);
  for (let i = 2; i < 256; i++) rgb.fill(Math.min(255, Math.floor(((i - 2) / 125) * 255)), i * 3, i * 3 + 3);
  return rgb;
}

export class ShroudLayer {
  readonly mesh: THREE.Mesh<THREE.BufferGeometry, PaletteBasicMaterial>;
  readonly frames: ShroudFrames;
  private readonly atlas = new IndexTextureAtlas();
  private readonly uvTable: Float32Array;
  private readonly uv: THREE.BufferAttribute;

  constructor(
    private readonly grid: ShroudGrid,
    sprite: PackedSprite,
    padding: number,
  ) {
    this.atlas.pack(sprite);
    // Frames the sprite lacks show its last one.
    this.uvTable = new Float32Array(SHROUD_FRAME_COUNT * VERTICES * 2);
    const size = { width: sprite.spriteWidth, height: sprite.spriteHeight };
    for (let f = 0; f < SHROUD_FRAME_COUNT; f++) {
      const rect = sprite.rects[Math.min(f, sprite.rects.length - 1)]!;
      const { uvs } = spriteArrays({
        textureWidth: sprite.width,
        textureHeight: sprite.height,
        area: rect,
        align: { x: 0, y: -1 },
        flat: true,
      });
      this.uvTable.set(uvs, f * VERTICES * 2);
    }
    const { positions: shape } = spriteArrays({
      textureWidth: sprite.width,
      textureHeight: sprite.height,
      area: { x: 0, y: 0, ...size },
      align: { x: 0, y: -1 },
      flat: true,
    });
    const cells = grid.width * grid.height;
    const positions = new Float32Array(cells * VERTICES * 3);
    const indices = new Uint32Array(cells * 12);
    for (let sy = 0; sy < grid.height; sy++)
      for (let sx = 0; sx < grid.width; sx++) {
        const i = sy * grid.width + sx;
        const { rx, ry } = fromShroudCoords(sx, sy, 0, padding);
        const anchor = Coords.tile3dToWorld(rx, ry, 0);
        for (let v = 0; v < VERTICES; v++)
          positions.set(
            [shape[v * 3]! + anchor.x, shape[v * 3 + 1]! + anchor.y, shape[v * 3 + 2]! + anchor.z],
            (i * VERTICES + v) * 3,
          );
        indices.set(
          SPRITE_INDICES.map((k) => k + i * VERTICES),
          i * 12,
        );
      }
    this.uv = new THREE.BufferAttribute(new Float32Array(cells * VERTICES * 2), 2);
    this.uv.setUsage(THREE.DynamicDrawUsage);
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    geometry.setAttribute('uv', this.uv);
    geometry.setIndex(new THREE.BufferAttribute(indices, 1));
    const material = new PaletteBasicMaterial({
      map: this.atlas.getTexture(),
      palette: getPaletteTexture({ rgb: shroudPalette() }),
      alphaTest: 0.01,
      transparent: true,
      depthTest: false,
      depthWrite: false,
    });
    material.premultipliedAlpha = true;
    material.blending = THREE.MultiplyBlending;
    this.mesh = new THREE.Mesh(geometry, material);
    this.mesh.name = 'map_shroud_layer';
    this.mesh.renderOrder = 999999;
    this.mesh.frustumCulled = false;
    this.frames = new ShroudFrames(grid);
    this.patch(undefined);
  }

  // Applies one change of the shroud (called once per frame with what changed).
  apply(change: ShroudChange): void {
    this.patch(this.frames.apply(change));
  }

  private patch(cells: number[] | undefined): void {
    const uv = this.uv.array as Float32Array;
    const copy = (i: number) => {
      const f = this.frames.frames[i]!;
      uv.set(this.uvTable.subarray(f * VERTICES * 2, (f + 1) * VERTICES * 2), i * VERTICES * 2);
    };
    if (!cells) for (let i = 0; i < this.grid.width * this.grid.height; i++) copy(i);
    else for (const i of cells) copy(i);
    this.uv.needsUpdate = true;
  }

  // The texture coordinates a frame draws with (for tests and tools).
  frameUvs(frame: number): Float32Array {
    return this.uvTable.slice(frame * VERTICES * 2, (frame + 1) * VERTICES * 2);
  }
  cellUvs(sx: number, sy: number): Float32Array {
    const i = sy * this.grid.width + sx;
    return (this.uv.array as Float32Array).slice(i * VERTICES * 2, (i + 1) * VERTICES * 2);
  }

  dispose(): void {
    this.mesh.geometry.dispose();
    this.mesh.material.dispose();
    this.atlas.dispose();
  }
}
