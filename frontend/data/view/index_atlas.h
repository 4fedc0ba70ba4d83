#pragma once
// IndexAtlas: many 8-bit palette-indexed bitmaps packed into one
// single-channel texture, so that every sprite of a sheet (or every tile of
// a map) samples one texture and can share one draw call.
//
// Model and invariants
// - Each bitmap is padded by 1 pixel on every side and its padded size
//   rounded up to even. The padding repeats the bitmap's edge pixels, so
//   that sampling at a sprite's border never reads a neighbour's pixels.
// - Placement order: padded width descending, then padded height descending,
//   ties in input order. Placement is a growing binary-tree packer: the root
//   starts at the first bitmap's padded size; a bitmap takes the first free
//   node (depth first, the right remainder before the down one) that fits,
//   which splits it into a right and a down remainder; when none fits, the
//   root grows right or down (right when the bitmap is not taller than the
//   root and the root's height is at least its width plus the bitmap's
//   width; down for the mirrored case; else right if it fits vertically,
//   else down). `pack` throws std::runtime_error "Couldn't fit all images in
//   a single texture" when it can grow neither way (a bitmap wider and
//   taller than the root, which the sort order rules out for sane input).
// - `rects[i]` is where bitmap i (input order) lies, padding excluded, in
//   texels from the top-left corner of `pixels` (row 0 is the top row).
//   The page uploads the rows with a vertical flip, so texture coordinates
//   derive from these rects as in sprite_geometry.h.
// - Empty bitmaps (0 x 0) take a 2 x 2 padded cell and a 0 x 0 rect.
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::data::view {

struct IndexedBitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width x height palette indices, rows top down
};

struct AtlasRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const AtlasRect&) const = default;
};

struct IndexAtlas {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width x height
  std::vector<AtlasRect> rects;      // per input bitmap, padding excluded
};

// Throws std::invalid_argument "Bitmap <i> has <n> pixels, expected <w>x<h>"
// for a bitmap whose pixel count does not match its size.
IndexAtlas packIndexAtlas(std::span<const IndexedBitmap> bitmaps);

}  // namespace kestrum::data::view
