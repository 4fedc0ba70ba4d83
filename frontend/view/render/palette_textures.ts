// Palettes as small textures the paletted shaders look colours up in: one
// row per palette, one RGBA texel per entry, entry 0 transparent. Textures
// are shared by the palette's content hash (FNV-1a over its RGB bytes); a
// texture of several palettes (one row each, for batches) by the FNV-1a
// hash of the member hashes.
import * as THREE from 'three';

export interface PaletteColors {
  // 8-bit R, G, B triples, up to 256 of them.
  rgb: Uint8Array;
}

export function fnv32a(bytes: Uint8Array): number {
  let h = 0x811c9dc5;
  for (const b of bytes) {
    h ^= b;
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

export function paletteHash(palette: PaletteColors): number {
  return fnv32a(palette.rgb);
}

function hashOfHashes(hashes: number[]): number {
  const bytes = new Uint8Array(hashes.length * 4);
  const view = new DataView(bytes.buffer);
  hashes.forEach((h, i) => view.setUint32(i * 4, h, true));
  return fnv32a(bytes);
}

const cache = new Map<number, THREE.DataTexture>();

function buildTexture(palettes: PaletteColors[]): THREE.DataTexture {
  const width = 256;
  const data = new Uint8Array(width * palettes.length * 4);
  palettes.forEach((p, row) => {
    const count = Math.min(256, Math.floor(p.rgb.length / 3));
    for (let i = 0; i < count; i++) {
      const at = (row * width + i) * 4;
      data[at] = p.rgb[i * 3]!;
      data[at + 1] = p.rgb[i * 3 + 1]!;
      data[at + 2] = p.rgb[i * 3 + 2]!;
      data[at + 3] = i === 0 ? 0 : 255;
    }
  });
  const texture = new THREE.DataTexture(data, width, palettes.length, THREE.RGBAFormat, THREE.UnsignedByteType);
  texture.magFilter = THREE.NearestFilter;
  texture.minFilter = THREE.NearestFilter;
  texture.generateMipmaps = false;
  texture.flipY = false;
  texture.colorSpace = THREE.NoColorSpace;
  texture.needsUpdate = true;
  return texture;
}

export function getPaletteTexture(palette: PaletteColors): THREE.DataTexture {
  return getBatchPaletteTexture([palette]);
}

export function getBatchPaletteTexture(palettes: PaletteColors[]): THREE.DataTexture {
  const hashes = palettes.map(paletteHash);
  const key = palettes.length === 1 ? hashes[0]! : hashOfHashes(hashes);
  let texture = cache.get(key);
  if (!texture) {
    texture = buildTexture(palettes);
    cache.set(key, texture);
  }
  return texture;
}

export function clearPaletteTextures(): void {
  for (const t of cache.values()) t.dispose();
  cache.clear();
}
