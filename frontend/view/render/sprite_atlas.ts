// One sprite file (SHP) as an index atlas: the engine decodes the frames and
// packs them (engine/terrain_bindings.cpp, SpriteAtlasBuilder); the page
// keeps a copy of the result and uploads it through IndexTextureAtlas.
import { unwrap } from '../../engine/engine_module';
import type { EngineClasses } from '../../engine/engine_module';
import type { AtlasRect, PackedAtlas } from './index_atlas';

export interface PackedSprite extends PackedAtlas {
  // Each frame's place inside the sprite's canvas.
  frames: AtlasRect[];
  spriteWidth: number;
  spriteHeight: number;
}

interface RawSprite {
  width: number;
  height: number;
  pixels: Uint8Array;
  rects: Int32Array;
  frames: Int32Array;
  spriteWidth: number;
  spriteHeight: number;
}

function rectsOf(values: Int32Array): AtlasRect[] {
  const out: AtlasRect[] = [];
  for (let i = 0; i + 4 <= values.length; i += 4)
    out.push({ x: values[i]!, y: values[i + 1]!, width: values[i + 2]!, height: values[i + 3]! });
  return out;
}

export function packSpriteAtlas(
  engine: Pick<EngineClasses, 'SpriteAtlasBuilder'>,
  shp: Uint8Array,
  name: string,
): PackedSprite {
  if (!engine.SpriteAtlasBuilder) throw new Error('The engine module has no binding "SpriteAtlasBuilder"');
  const builder = new engine.SpriteAtlasBuilder();
  try {
    const raw = unwrap(builder.packShp(shp, name)) as RawSprite;
    return {
      width: raw.width,
      height: raw.height,
      pixels: raw.pixels.slice(),
      rects: rectsOf(raw.rects),
      frames: rectsOf(raw.frames),
      spriteWidth: raw.spriteWidth,
      spriteHeight: raw.spriteHeight,
    };
  } finally {
    builder.delete();
  }
}
