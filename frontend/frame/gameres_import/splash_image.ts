// The splash picture `glsl.png`: the sprite `glsl.shp` of `local.mix`, drawn
// with `gls.pal`, every frame side by side at its offset.
//
// The picture readers (palettes and sprites) are not in the page yet: until
// they are, the renderer answers nothing, the import stores no splash picture
// and says so, and the boot keeps the engine's own loading picture.
import { log } from '../log';

export async function renderSplashStub(): Promise<undefined> {
  log.info("[GameResImporter] The splash picture needs the picture readers; the engine's own picture stays");
  return undefined;
}
