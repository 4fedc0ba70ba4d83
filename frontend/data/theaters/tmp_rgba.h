#pragma once
// A TMP template drawn with a palette, as the game lays one out: every cell's
// diamond at its record's position, raised by its height level (half a block
// height a level), its extra image drawn after it at the extra position with
// the same raise. Index 0 is transparent; left-out and damaged cells draw
// nothing. The picture is the bounding box of everything drawn.
//
// Positions come from the file: a template whose box would exceed
// kMaxTemplatePixels throws std::runtime_error "Template too large to draw
// (<w>x<h>)".
#include "data/images/image_rgba.h"
#include "data/images/palette.h"
#include "data/theaters/tmp_file.h"

namespace kestrum::data::theaters {

inline constexpr std::int64_t kMaxTemplatePixels = 16ll * 1024 * 1024;

images::RgbaImage templateToRgba(const TmpFile& tmp, const images::Palette& palette);

}  // namespace kestrum::data::theaters
