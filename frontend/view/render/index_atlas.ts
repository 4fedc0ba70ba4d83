// An index texture atlas on the page's side: the engine packs the bitmaps
// (data/view/index_atlas.h); this uploads the packed 8-bit indices as a
// single-channel texture (unpack alignment 1, vertical flip, nearest
// filtering) and answers where each image lies.
//
// The packed pixels are kept, so that when the drawing context is restored
// every live atlas re-uploads before the new context draws.
import * as THREE from 'three';
import { Renderer } from './renderer';

export interface AtlasRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface PackedAtlas {
  width: number;
  height: number;
  pixels: Uint8Array;
  rects: AtlasRect[];
}

export const ATLAS_NOT_INITIALIZED = 'Texture atlas not initialized';
export const IMAGE_NOT_IN_ATLAS = 'Image not found in atlas';

const live = new Set<IndexTextureAtlas>();

export class IndexTextureAtlas {
  private texture: THREE.DataTexture | undefined;
  private packed: PackedAtlas | undefined;

  pack(packed: PackedAtlas): void {
    this.packed = packed;
    this.texture?.dispose();
    this.texture = IndexTextureAtlas.upload(packed);
    live.add(this);
  }

  getTexture(): THREE.DataTexture {
    if (!this.texture) throw new Error(ATLAS_NOT_INITIALIZED);
    return this.texture;
  }

  getSize(): { width: number; height: number } {
    if (!this.packed) throw new Error(ATLAS_NOT_INITIALIZED);
    return { width: this.packed.width, height: this.packed.height };
  }

  getImageRect(image: number): AtlasRect {
    if (!this.packed) throw new Error(ATLAS_NOT_INITIALIZED);
    const rect = this.packed.rects[image];
    if (!rect) throw new Error(IMAGE_NOT_IN_ATLAS);
    return { ...rect };
  }

  restore(): void {
    if (!this.packed || !this.texture) return;
    this.texture.needsUpdate = true;
  }

  static restoreAll(): void {
    for (const atlas of live) atlas.restore();
  }

  dispose(): void {
    this.texture?.dispose();
    this.texture = undefined;
    this.packed = undefined;
    live.delete(this);
  }

  private static upload(packed: PackedAtlas): THREE.DataTexture {
    const texture = new THREE.DataTexture(
      packed.pixels,
      packed.width,
      packed.height,
      THREE.RedFormat,
      THREE.UnsignedByteType,
    );
    texture.unpackAlignment = 1;
    texture.flipY = true;
    texture.magFilter = THREE.NearestFilter;
    texture.minFilter = THREE.NearestFilter;
    texture.generateMipmaps = false;
    texture.colorSpace = THREE.NoColorSpace;
    texture.needsUpdate = true;
    return texture;
  }
}

Renderer.restoreHooks.add(() => IndexTextureAtlas.restoreAll());
