#pragma once
// TerrainMesh: the terrain of a map as the view draws it, built once per
// map: every cell's tile image decoded into an 8-bit diamond bitmap, the
// distinct bitmaps packed into one index atlas, and one camera-facing sprite
// per cell merged into a single vertex list (one draw call in the page).
//
// Model and invariants
// - Cells come from the map file in its tile order. The tile numbers are
//   smoothed (LAT and ramps, data/theaters/terrain_smoothing.h) as the map
//   model smooths them, except in the snow theater.
// - The image variant of a cell is a presentation choice: a hash of the
//   cell's coordinates picks among the entry's files, so the picture is
//   stable between runs and never draws from the game's random generator.
// - A cell whose tile number has no entry is skipped with the warning
//   "[MapTileLayer] missing tileData for tile"; one whose entry has no file,
//   whose file lacks the sub-tile or whose image has no pixels, with
//   "[MapTileLayer] bad tmpFile or subTile". The rest of the map is built;
//   `cells` holds only the cells drawn.
// - Per drawn cell: 8 vertices (positions x, y, z and texture coordinates),
//   12 indices, in the order of `cells`. The build checks the merged arrays
//   against the cells it emitted and throws std::logic_error "Vertex count
//   mismatch" otherwise.
// - Bitmaps: the block (60 x 30) enlarged to hold the image's extra data
//   (the part that rises above the diamond). The diamond's rows are written
//   from the image's tile pixels, then the extra image at its offset; index
//   0 stays transparent. A cell sprite is anchored at its top corner,
//   (rx x 256, z x 128 x zScale, ry x 256), horizontally centred with its
//   top edge there and shifted by the extra-data offset.
#include <cstdint>
#include <string>
#include <vector>

#include "data/view/index_atlas.h"

namespace kestrum::data {
class MapFile;
namespace theaters {
class Theater;
class TileSets;
struct TmpImage;
}  // namespace theaters
}  // namespace kestrum::data

namespace kestrum::data::view {

struct TerrainCell {
  std::int32_t rx = 0, ry = 0, z = 0;
  std::int32_t tileNum = 0;  // after smoothing
  std::int32_t subTile = 0;
  std::int32_t variant = 0;  // the file of the entry the cell draws
  std::uint8_t rampType = 0;
  std::uint8_t terrainType = 0;
  std::int32_t bitmap = 0;  // index into bitmaps and atlas.rects
};

// A tile animation attached to a drawn cell (Tile<nn>Anim of its set).
struct TerrainAnimation {
  std::int32_t cell = 0;  // index into cells
  std::string name;
  std::int32_t offsetX = 0, offsetY = 0;
};

struct TerrainMesh {
  std::vector<TerrainCell> cells;
  std::vector<IndexedBitmap> bitmaps;  // one per distinct tile image
  IndexAtlas atlas;
  std::vector<float> positions;        // 24 per cell
  std::vector<float> uvs;              // 16 per cell
  std::vector<std::uint32_t> indices;  // 12 per cell
  std::vector<TerrainAnimation> animations;
  std::int32_t skippedCells = 0;
};

// The variant a cell draws among `count` files (0 when count <= 1).
std::int32_t presentationVariant(std::int32_t rx, std::int32_t ry, std::int32_t count);

// The diamond bitmap of one tile image and its offset from the diamond's
// top-left corner (negative when extra data rises above or left of it).
struct TileBitmap {
  IndexedBitmap bitmap;
  std::int32_t left = 0, top = 0;
};
TileBitmap tileBitmap(std::int32_t blockWidth, std::int32_t blockHeight, const theaters::TmpImage& image);

// The pixel offset of a cell's sprite (horizontally centred, top edge at the
// anchor) that puts the diamond's top corner on the anchor. Half a pixel
// when the bitmap's width is odd (an extra image of odd width).
struct SpriteOffset {
  double x = 0, y = 0;
};
SpriteOffset tileSpriteOffset(const TileBitmap& drawn, std::int32_t blockWidth);

TerrainMesh buildTerrainMesh(const MapFile& map, const theaters::Theater& theater);

}  // namespace kestrum::data::view
