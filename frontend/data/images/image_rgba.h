#pragma once
// Paletted sprites and PCX pictures as RGBA bytes, for the page (which hands
// them to a canvas) and for the inspector's PNG output.
//
// - Palette index 0 is transparent and becomes (0, 0, 0, 0); every other
//   index becomes its palette colour with alpha 255 (black for an index the
//   palette does not have).
// - A sprite sheet puts every frame side by side in cells of the sprite's
//   size: frame i is drawn at (i x sprite width + frame x, frame y); the
//   parts of a frame outside its cell are cut. A frame without pixels leaves
//   its cell transparent.
// - Pictures (a frame or a sheet) larger than kMaxSheetPixels are refused
//   with std::length_error "Sprite sheet too large (<w>x<h>)": sizes come
//   from the file, and a frame without pixels keeps the size it declared.
#include <cstdint>
#include <vector>

#include "data/images/palette.h"
#include "data/images/shp_file.h"

namespace kestrum::data::images {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4
};

inline constexpr std::int64_t kMaxSheetPixels = 64ll * 1024 * 1024;

RgbaImage frameToRgba(const ShpFrame& frame, const Palette& palette);
RgbaImage spriteSheetToRgba(const ShpFile& sprite, const Palette& palette);

}  // namespace kestrum::data::images
