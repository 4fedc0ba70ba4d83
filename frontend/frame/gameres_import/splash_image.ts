// The splash picture `glsl.png`: the sprite `glsl.shp` of `local.mix`, drawn
// with `gls.pal`, every frame side by side at its offset.
//
// STUB: the picture readers (palettes and sprites) are not in the page yet.
// Until they are, there is no renderer: the import skips the splash picture
// (and says so in the log), and the boot keeps the engine's own loading
// picture. The MIX import's checks for local.mix, glsl.shp and gls.pal run
// once a renderer is given.
import type { SplashRenderer } from './mix_import';

export function pageSplashRenderer(): SplashRenderer | undefined {
  return undefined;
}
