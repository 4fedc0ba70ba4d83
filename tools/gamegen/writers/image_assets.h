#pragma once
// The pictures of the synthetic game, each small and of the generator's own
// making, placed where the retail game keeps them:
//   ra2.mix > local.mix    glsl.shp with gls.pal (the splash picture), and the
//                          menu images: pudlgbgn.shp with dialog.pal,
//                          mnbttn.shp with mainbttn.pal, the 24-pixel icon
//                          strip pictures (wouref.pcx ... trakgrip.pcx) and
//                          cue_i.pcx, cce_i.pcx, cce_il.pcx, cce_ir.pcx
//   ra2.mix > conquer.mix  building (gapowr.shp, gapile.shp), infantry
//                          (e1.shp) and overlay (gems01.shp, gasand.shp) sprites
//   ra2.mix > cache.mix    the unit and anim palettes (unittem.pal, anim.pal)
// Between them they use every SHP compression type and every PCX layout.
#include <string>
#include <vector>

#include "gamegen/writers/mix_writer.h"

namespace kestrum::gamegen {

std::vector<MixWriterEntry> localImageEntries();
std::vector<MixWriterEntry> conquerImageEntries();
std::vector<MixWriterEntry> cacheImageEntries();
// Every name the three lists hold.
std::vector<std::string> imageEntryNames();

}  // namespace kestrum::gamegen
