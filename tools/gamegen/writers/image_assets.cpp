/*
 * Lists the synthetic pictures as named archive entries, grouped by the archive they go into.
 * Small helpers chain a pattern generator to the matching file writer and wrap the bytes with a
 * name. Sizes, layouts and seeds are fixed here, so repeated calls give the same bytes. The name
 * list is derived from the entry lists themselves.
 */
#include "gamegen/writers/image_assets.h"

#include "gamegen/writers/image_writers.h"

namespace kestrum::gamegen {
namespace {

MixWriterEntry entry(std::string name, std::vector<std::uint8_t> bytes) {
  return MixWriterEntry{std::move(name), std::nullopt, std::move(bytes)};
}

MixWriterEntry sprite(std::string name, int width, int height, int frames, int frameWidth, int frameHeight,
                      int compression, std::uint8_t seed) {
  return entry(std::move(name),
               writeShp(makePatternSprite(width, height, frames, frameWidth, frameHeight, compression, seed)));
}

MixWriterEntry palette(std::string name, std::uint8_t seed) {
  return entry(std::move(name), writePal(makePatternPalette6(seed)));
}

MixWriterEntry picture(std::string name, int width, int height, PcxLayout layout, std::uint8_t seed) {
  return entry(std::move(name), writePcx(makePatternPcx(width, height, layout, seed)));
}

// The splash sprite: three frames inside a 96 x 72 sprite, the middle one
// empty, with the data of the last frame stored before the first's.
std::vector<std::uint8_t> splashSprite() {
  // Compression 3 with frames of 40 x 30. The positions set below keep them inside the canvas:
  // frame 2 ends at 50 + 40 = 90 across and 40 + 30 = 70 down.
  ShpWriterSprite splash = makePatternSprite(96, 72, 3, 40, 30, 3, 11);
  splash.frames[0].x = 4;
  splash.frames[0].y = 6;
  splash.frames[1] = ShpWriterFrame{};
  splash.frames[2].x = 50;
  splash.frames[2].y = 40;
  // Frame 1 is not in the data order and has no pixels, so its header keeps a data offset of zero.
  return writeShp(splash, {.dataOrder = {2, 0}});
}

// A name's position decides both its layout and its seed in localImageEntries, so inserting or
// moving a name changes the bytes of the pictures after it.
constexpr const char* kIconStrip[] = {"wouref.pcx",   "wodref.pcx",   "wouact.pcx",   "wodact.pcx",
                                      "dnarrowr.pcx", "dnarrowp.pcx", "uparrowr.pcx", "uparrowp.pcx",
                                      "sbgript.pcx",  "sbgripm.pcx",  "sbgripb.pcx",  "trakgrip.pcx"};

}  // namespace

std::vector<MixWriterEntry> localImageEntries() {
  std::vector<MixWriterEntry> entries;
  entries.push_back(entry("glsl.shp", splashSprite()));
  entries.push_back(palette("gls.pal", 5));
  // The frame is as large as the sprite, which leaves makePatternSprite no room to shift it, so it
  // sits at 0, 0.
  entries.push_back(sprite("pudlgbgn.shp", 64, 48, 1, 64, 48, 2, 21));
  entries.push_back(palette("dialog.pal", 9));
  entries.push_back(sprite("mnbttn.shp", 40, 12, 4, 40, 12, 0, 33));
  entries.push_back(palette("mainbttn.pal", 13));
  std::uint8_t seed = 40;
  for (std::size_t i = 0; i < std::size(kIconStrip); ++i) {
    // The layouts take turns, so the twelve names give four pictures of each: wouref.pcx is
    // Indexed8, wodref.pcx Rgb24, wouact.pcx Planar16, and so on. The seeds run from 40 to 51.
    const PcxLayout layout = i % 3 == 0 ? PcxLayout::Indexed8 : i % 3 == 1 ? PcxLayout::Rgb24 : PcxLayout::Planar16;
    entries.push_back(picture(kIconStrip[i], 24, 24, layout, seed++));
  }
  entries.push_back(picture("cue_i.pcx", 30, 20, PcxLayout::Rgb24, 60));
  entries.push_back(picture("cce_i.pcx", 28, 20, PcxLayout::Indexed8, 61));
  entries.push_back(picture("cce_il.pcx", 9, 20, PcxLayout::Planar16, 62));
  entries.push_back(picture("cce_ir.pcx", 9, 20, PcxLayout::Rgb24, 63));
  return entries;
}

// The number before the seed is the compression type. These sprites cover 1, 2 and 3, while type 0
// is left to mnbttn.shp in the local list.
std::vector<MixWriterEntry> conquerImageEntries() {
  return {sprite("gapowr.shp", 72, 60, 4, 60, 50, 3, 1), sprite("gapile.shp", 90, 70, 2, 80, 64, 3, 2),
          sprite("e1.shp", 30, 36, 24, 14, 24, 3, 3), sprite("gems01.shp", 60, 30, 6, 56, 26, 1, 4),
          sprite("gasand.shp", 60, 30, 8, 24, 20, 2, 5)};
}

std::vector<MixWriterEntry> cacheImageEntries() { return {palette("unittem.pal", 17), palette("anim.pal", 25)}; }

// Builds every picture just to read its name. That costs some work, but a new entry in one of the
// lists shows up here without a second table to maintain.
std::vector<std::string> imageEntryNames() {
  std::vector<std::string> names;
  for (const auto& list : {localImageEntries(), conquerImageEntries(), cacheImageEntries()})
    for (const auto& e : list) names.push_back(e.name);
  return names;
}

}  // namespace kestrum::gamegen
