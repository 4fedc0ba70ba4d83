// The splash picture `glsl.png`: the sprite `glsl.shp` of `local.mix`, drawn
// with `gls.pal`, every frame side by side at its offset, encoded as PNG
// through the canvas.
import type { EngineClasses } from '../../engine/engine_module';
import { renderSpriteSheet, toPngBlob } from '../../engine/images';
import type { SplashRenderer } from './mix_import';

export function pageSplashRenderer(
  engine: Pick<EngineClasses, 'ImageDecoder'>,
  doc: Document = document,
): SplashRenderer {
  return (shp, pal) => toPngBlob(renderSpriteSheet(engine, shp, pal, 'glsl.shp'), doc);
}
