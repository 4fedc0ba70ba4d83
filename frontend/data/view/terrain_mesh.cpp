/*
 * Turns a map's cells into merged vertex arrays in two passes over data borrowed from the theater.
 * The first pass goes from smoothed tile number to entry, file and image, decodes each image the
 * first time it is met, and records where its sprite sits. The bitmaps are then packed, and only
 * after that does the second pass write quads, because texture coordinates depend on the finished
 * atlas. Smoothing and drawing share the same lookup helpers, so both pick a file by the same
 * coordinate rule.
 */
#include "data/view/terrain_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <stdexcept>

#include "base/log.h"
#include "data/maps/map_file.h"
#include "data/theaters/terrain_smoothing.h"
#include "data/theaters/theater.h"
#include "data/theaters/tile_sets.h"
#include "data/theaters/tmp_file.h"
#include "data/view/sprite_geometry.h"

namespace kestrum::data::view {
namespace {

using theaters::TileSetEntry;
using theaters::TmpFile;
using theaters::TmpImage;

constexpr std::size_t kVerticesPerCell = 8;

// About 0.7071 / 0.8660 = 0.8165, which makes one height level 128 x 0.8165, roughly 104.5 world
// units.
double zScale() { return std::cos(std::numbers::pi / 4) / std::cos(std::numbers::pi / 6); }

// Writes `variant` even when the entry has no files: it is then 0 and the result is null. The
// pointer is borrowed from the entry.
const TmpFile* fileOf(const TileSetEntry& entry, std::int32_t rx, std::int32_t ry, std::int32_t* variant) {
  const auto count = static_cast<std::int32_t>(entry.files.size());
  *variant = presentationVariant(rx, ry, count);
  return count > 0 ? entry.files[static_cast<std::size_t>(*variant)].get() : nullptr;
}

// Accepts a null file, so the result of fileOf can be passed straight in. The returned pointer
// refers to an element of the file's own image list, which makes its address usable as the image's
// identity.
const TmpImage* imageOf(const TmpFile* file, std::int32_t subTile) {
  if (!file || subTile < 0 || static_cast<std::size_t>(subTile) >= file->images().size()) return nullptr;
  const TmpImage& image = file->images()[static_cast<std::size_t>(subTile)];
  return image.tileData.empty() ? nullptr : &image;
}

std::string cellText(const MapTile& t) {
  return "(" + std::to_string(t.rx) + ", " + std::to_string(t.ry) + ") tileNum " + std::to_string(t.tileNum) +
         " subTile " + std::to_string(t.subTile);
}

// The tile numbers the map model draws: smoothed unless the theater is snow.
std::vector<std::int32_t> smoothedTileNumbers(const MapFile& map, const theaters::TileSets& tileSets, bool smooth) {
  std::vector<std::int32_t> tiles;
  tiles.reserve(map.tiles.size());
  for (const auto& t : map.tiles) tiles.push_back(t.tileNum);
  if (!smooth || map.tiles.empty()) return tiles;

  // The grid spans the largest coordinates plus one, so a map reaching rx 9 and ry 4 gets 10 x 5
  // places, stored row by row along ry.
  std::int32_t width = 0, height = 0;
  for (const auto& t : map.tiles) width = std::max(width, t.rx + 1), height = std::max(height, t.ry + 1);
  // Grid places no map cell covers belong to no set.
  std::vector<theaters::SmoothingCell> grid(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                            {-1, 0, 0});
  for (const auto& t : map.tiles) {
    // A negative coordinate would turn into a huge unsigned index. Such a cell stays out of the
    // grid and keeps its unsmoothed number below.
    if (t.rx < 0 || t.ry < 0) continue;
    // The ramp comes from the image of the tile number before smoothing, and stays 0 when the
    // entry or image cannot be resolved.
    std::uint8_t ramp = 0;
    if (const auto* entry = tileSets.getTile(t.tileNum)) {
      std::int32_t variant = 0;
      if (const auto* image = imageOf(fileOf(*entry, t.rx, t.ry, &variant), t.subTile)) ramp = image->rampType;
    }
    grid[static_cast<std::size_t>(t.ry) * static_cast<std::size_t>(width) + static_cast<std::size_t>(t.rx)] = {
        t.tileNum, t.subTile, ramp};
  }
  const auto smoothed = theaters::smoothTerrain(tileSets, grid, width, height);
  for (std::size_t i = 0; i < map.tiles.size(); ++i) {
    const auto& t = map.tiles[i];
    if (t.rx < 0 || t.ry < 0) continue;
    tiles[i] =
        smoothed[static_cast<std::size_t>(t.ry) * static_cast<std::size_t>(width) + static_cast<std::size_t>(t.rx)];
  }
  return tiles;
}

}  // namespace

std::int32_t presentationVariant(std::int32_t rx, std::int32_t ry, std::int32_t count) {
  if (count <= 1) return 0;
  // A fixed integer mix of the coordinates: neighbours differ, runs repeat the same picture.
  std::uint32_t h = static_cast<std::uint32_t>(rx) * 0x9E3779B1u ^ static_cast<std::uint32_t>(ry) * 0x85EBCA77u;
  // Unsigned arithmetic wraps by definition, so negative coordinates are valid input too. The
  // final remainder lies in 0 to count - 1; cell (0, 0) mixes to 0 and takes variant 0.
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<std::int32_t>(h % static_cast<std::uint32_t>(count));
}

TileBitmap tileBitmap(std::int32_t blockWidth, std::int32_t blockHeight, const TmpImage& image) {
  std::int32_t left = 0, top = 0, right = blockWidth, bottom = blockHeight;
  const bool extra = image.hasExtraData();
  const std::int32_t ew = std::abs(image.extraWidth), eh = std::abs(image.extraHeight);
  // Moves the extra image into the diamond's frame, where (0, 0) is the block's top-left corner.
  // For a 60 x 30 block with ey = -20 and eh = 35, top becomes -20 and bottom stays 30, so the
  // bitmap is 50 high and diamond row 0 lands on bitmap row 20.
  const std::int32_t ex = image.extraX - image.x, ey = image.extraY - image.y;
  if (extra) {
    left = std::min(left, ex), top = std::min(top, ey);
    right = std::max(right, ex + ew), bottom = std::max(bottom, ey + eh);
  }
  TileBitmap out;
  out.left = left;
  out.top = top;
  IndexedBitmap& b = out.bitmap;
  b.width = right - left;
  b.height = bottom - top;
  b.pixels.assign(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height), 0);
  auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t index) {
    // Skipping index 0 lets the extra image overlap the diamond without its transparent pixels
    // erasing what is already drawn.
    if (index == 0) return;
    const std::int32_t bx = x - left, by = y - top;
    if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) return;
    b.pixels[static_cast<std::size_t>(by) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(bx)] = index;
  };
  const auto rows = theaters::diamondRows(blockWidth, blockHeight);
  // Tile pixels are stored without padding between rows, so one running position serves all rows.
  // If the data ends early, the remaining pixels stay 0.
  std::size_t at = 0;
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (int x = 0; x < rows[y].width && at < image.tileData.size(); ++x, ++at)
      put(rows[y].start + x, static_cast<std::int32_t>(y), image.tileData[at]);
  if (extra) {
    for (std::int32_t y = 0; y < eh; ++y)
      for (std::int32_t x = 0; x < ew; ++x)
        put(ex + x, ey + y,
            image.extraData[static_cast<std::size_t>(y) * static_cast<std::size_t>(ew) + static_cast<std::size_t>(x)]);
  }
  return out;
}

SpriteOffset tileSpriteOffset(const TileBitmap& drawn, std::int32_t blockWidth) {
  // The horizontal part is the distance from the diamond's centre to the bitmap's centre. With a
  // block 60 wide, left = -10 and right = 60, it is 35 - 10 - 30 = -5.
  return {drawn.bitmap.width / 2.0 + drawn.left - blockWidth / 2.0, static_cast<double>(drawn.top)};
}

TerrainMesh buildTerrainMesh(const MapFile& map, const theaters::Theater& theater) {
  const auto& tileSets = theater.tileSets();
  const auto tileNumbers = smoothedTileNumbers(map, tileSets, theater.type() != theaters::TheaterType::Snow);

  struct Placed {
    std::int32_t bitmap;
    SpriteOffset offset;
  };
  TerrainMesh mesh;
  // Keyed by image address, so cells sharing an image share one bitmap and one atlas rectangle.
  std::map<const TmpImage*, Placed> known;
  // Runs parallel to mesh.cells: a skipped cell adds to neither, and the second pass relies on
  // equal positions in both.
  std::vector<Placed> placements;
  mesh.cells.reserve(map.tiles.size());
  for (std::size_t i = 0; i < map.tiles.size(); ++i) {
    const MapTile& t = map.tiles[i];
    const std::int32_t tileNum = tileNumbers[i];
    const TileSetEntry* entry = tileSets.getTile(tileNum);
    if (!entry) {
      logWarning("[MapTileLayer] missing tileData for tile " +
                 cellText({t.dx, t.dy, t.rx, t.ry, t.z, tileNum, t.subTile}));
      ++mesh.skippedCells;
      continue;
    }
    std::int32_t variant = 0;
    const TmpFile* file = fileOf(*entry, t.rx, t.ry, &variant);
    const TmpImage* image = imageOf(file, t.subTile);
    if (!image) {
      logWarning("[MapTileLayer] bad tmpFile or subTile " +
                 cellText({t.dx, t.dy, t.rx, t.ry, t.z, tileNum, t.subTile}));
      ++mesh.skippedCells;
      continue;
    }
    auto found = known.find(image);
    if (found == known.end()) {
      TileBitmap drawn = tileBitmap(file->blockWidth(), file->blockHeight(), *image);
      // Must come before the push and the move: the current size is the index the new bitmap will
      // get, and the offset reads the bitmap's width.
      const Placed placed{static_cast<std::int32_t>(mesh.bitmaps.size()), tileSpriteOffset(drawn, file->blockWidth())};
      mesh.bitmaps.push_back(std::move(drawn.bitmap));
      found = known.emplace(image, placed).first;
    }
    placements.push_back(found->second);
    mesh.cells.push_back(
        {t.rx, t.ry, t.z, tileNum, t.subTile, variant, image->rampType, image->terrainType, found->second.bitmap});
    // The animation belongs to a single sub-tile, so the other cells of a larger tile do not
    // repeat it. The index refers to the cell just pushed.
    if (entry->animation && entry->animation->subTile == t.subTile)
      mesh.animations.push_back({static_cast<std::int32_t>(mesh.cells.size()) - 1, entry->animation->name,
                                 entry->animation->offsetX, entry->animation->offsetY});
  }

  mesh.atlas = packIndexAtlas(mesh.bitmaps);
  const double height = 128 * zScale();
  mesh.positions.reserve(mesh.cells.size() * kVerticesPerCell * 3);
  mesh.uvs.reserve(mesh.cells.size() * kVerticesPerCell * 2);
  mesh.indices.reserve(mesh.cells.size() * 12);
  for (std::size_t i = 0; i < mesh.cells.size(); ++i) {
    const TerrainCell& cell = mesh.cells[i];
    const Placed& placed = placements[i];
    const AtlasRect& rect = mesh.atlas.rects[static_cast<std::size_t>(cell.bitmap)];
    SpriteRequest request;
    request.textureWidth = mesh.atlas.width;
    request.textureHeight = mesh.atlas.height;
    request.area = {double(rect.x), double(rect.y), double(rect.width), double(rect.height)};
    request.offsetX = placed.offset.x;
    request.offsetY = placed.offset.y;
    request.alignX = 0;
    request.alignY = -1;
    const SpriteGeometry g = createSpriteGeometry(request);
    const double ax = cell.rx * 256.0, ay = cell.z * height, az = cell.ry * 256.0;
    // Counted in vertices and read before this cell adds its own. For the third drawn cell it is
    // 16, so indices 0, 2, 1 become 16, 18, 17.
    const auto base = static_cast<std::uint32_t>(mesh.positions.size() / 3);
    for (std::size_t v = 0; v < kVerticesPerCell; ++v) {
      mesh.positions.push_back(static_cast<float>(g.positions[v * 3] + ax));
      mesh.positions.push_back(static_cast<float>(g.positions[v * 3 + 1] + ay));
      mesh.positions.push_back(static_cast<float>(g.positions[v * 3 + 2] + az));
      mesh.uvs.push_back(g.uvs[v * 2]);
      mesh.uvs.push_back(g.uvs[v * 2 + 1]);
    }
    for (const auto index : SpriteGeometry::kIndices) mesh.indices.push_back(base + index);
  }
  // Checked against the cells drawn: skipped cells leave holes, never a failed build.
  if (mesh.positions.size() != mesh.cells.size() * kVerticesPerCell * 3 ||
      mesh.uvs.size() != mesh.cells.size() * kVerticesPerCell * 2)
    throw std::logic_error("Vertex count mismatch");
  return mesh;
}

}  // namespace kestrum::data::view
