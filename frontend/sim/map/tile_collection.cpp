/*
 * Builds the cells of a map once from the map file and then serves them by map and display
 * coordinates. The constructor sizes the arrays, fills storage_ in file order, indexes it, and
 * then adjusts the cells: rock behind cliffs first, smoothing next, height limits last. Neighbour
 * and rectangle queries go through the map-coordinate lookup and leave out the holes it reports as
 * nullptr. Placeholder cells live apart from these arrays and are created on request.
 */
#include "sim/map/tile_collection.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "data/maps/map_file.h"
#include "data/rules/rules.h"
#include "data/theaters/terrain_smoothing.h"
#include "data/theaters/theater.h"

namespace kestrum::sim {
namespace {

using data::theaters::TileSets;

constexpr std::array<std::array<std::int8_t, 4>, 21> kRampCorners = {{
    {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0},
    {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 2},
    {2, 1, 0, 1}, {1, 2, 1, 0}, {0, 1, 2, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1},
}};

// The cells a cliff makes unreachable behind it, relative to the cliff cell.
constexpr std::array<CellOffset, 6> kCliffBackOffsets = {{{-2, -2}, {-1, -1}, {-1, 1}, {1, -1}, {0, 1}, {1, 0}}};

// Neighbour steps in getAllNeighbourTiles order.
constexpr std::array<CellOffset, 8> kNeighbourOrder = {
    {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}}};

constexpr int kCliffImageHeight = 4;

// Codes 1 to 4 and anything outside 0 to 15 are refused, so the constructor can cast the number to
// TerrainType afterwards.
bool isKnownTerrainType(int type) {
  switch (type) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

std::string tileId(std::int32_t rx, std::int32_t ry) { return std::to_string(rx) + "_" + std::to_string(ry); }

}  // namespace

const std::array<std::int8_t, 4>& rampCornerHeights(int rampType) {
  if (rampType < 0 || rampType >= static_cast<int>(kRampCorners.size()))
    throw std::out_of_range("Unknown ramp type " + std::to_string(rampType));
  return kRampCorners[static_cast<std::size_t>(rampType)];
}

TileCollection::TileCollection(const data::MapFile& map, const data::theaters::Theater& theater,
                               const data::Rules& rules, const MapRandomInt& random)
    : mapFileWidth_(map.fullSize.width) {
  const TileSets& tileSets = theater.tileSets();
  // Starting from -1 makes a map without cells come out as size 0 by 0; a largest rx of 99 gives
  // width 100.
  std::int32_t maxRx = -1, maxRy = -1, maxDx = -1, maxDy = -1;
  for (const auto& t : map.tiles) {
    maxRx = std::max(maxRx, t.rx), maxRy = std::max(maxRy, t.ry);
    maxDx = std::max(maxDx, t.dx), maxDy = std::max(maxDy, t.dy);
  }
  size_ = {maxRx + 1, maxRy + 1};
  displaySize_ = {maxDx + 1, maxDy + 1};
  byMap_.assign(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height), nullptr);
  byDisplay_.assign(static_cast<std::size_t>(displaySize_.width) * static_cast<std::size_t>(displaySize_.height),
                    nullptr);

  storage_.reserve(map.tiles.size());
  isCliff_.reserve(map.tiles.size());
  for (const auto& source : map.tiles) {
    const auto& image = tileSets.getTileImage(source.tileNum, source.subTile, random);
    if (!isKnownTerrainType(image.terrainType))
      throw std::runtime_error("Tile (" + std::to_string(source.rx) + ", " + std::to_string(source.ry) +
                               ") has unknown terrain type \"" + std::to_string(image.terrainType) + "\"");
    Tile& tile = storage_.emplace_back();
    tile.rx = source.rx, tile.ry = source.ry, tile.dx = source.dx, tile.dy = source.dy, tile.z = source.z;
    tile.tileNum = source.tileNum, tile.subTile = source.subTile;
    tile.terrainType = static_cast<TerrainType>(image.terrainType);
    tile.landType = data::theaters::landTypeOfTerrain(image.terrainType);
    tile.rampType = image.rampType;
    tile.id = tileId(tile.rx, tile.ry);
    tile.index = tile.rx + tile.ry * size_.width;
    // One flag is pushed for each stored cell, so isCliff_ and storage_ share their indexes;
    // applyCliffBack relies on that.
    isCliff_.push_back((image.height == kCliffImageHeight && tile.terrainType == TerrainType::Cliff) ||
                       tileSets.isCliffTile(source.tileNum));
  }
  // Pointers are taken once storage_ is full, since growth of the vector would invalidate them. If
  // two source cells share coordinates, the later one takes the slot and the earlier is left out
  // of all_.
  for (auto& tile : storage_) {
    byMap_[static_cast<std::size_t>(tile.index)] = &tile;
    byDisplay_[static_cast<std::size_t>(tile.dx + tile.dy * displaySize_.width)] = &tile;
  }
  for (Tile* tile : byMap_)
    if (tile) all_.push_back(tile);
  // A tag on a hole or outside the map is dropped, and the last of several tags on one cell wins.
  for (const auto& cellTag : map.cellTags)
    if (Tile* tile = getByMapCoords(cellTag.rx, cellTag.ry)) tile->tag = cellTag.tagId;

  if (rules.general.cliffBackImpassability >= 2) applyCliffBack();
  isCliff_.clear();
  isCliff_.shrink_to_fit();
  if (theater.type() != data::theaters::TheaterType::Snow) smooth(theater);

  if (!all_.empty()) {
    minHeight_ = maxHeight_ = all_.front()->z;
    for (const Tile* tile : all_)
      minHeight_ = std::min(minHeight_, tile->z), maxHeight_ = std::max(maxHeight_, tile->z);
  }
  cutoffHeight_ = computeCutoffHeight();
}

TileCollection::~TileCollection() = default;

// Changes the land type alone, while its tests read height, ramp and terrain type, so the order of
// the cliffs cannot affect the result. For a cliff at (10, 10) with z 4, a flat cell of clear
// terrain at (9, 9) with z 0 becomes Rock; with z 4 it would stay as it is.
void TileCollection::applyCliffBack() {
  for (std::size_t i = 0; i < storage_.size(); ++i) {
    if (!isCliff_[i]) continue;
    const Tile& cliff = storage_[i];
    for (const auto& offset : kCliffBackOffsets) {
      Tile* back = getByMapCoords(cliff.rx + offset.dx, cliff.ry + offset.dy);
      if (!back || back->z >= cliff.z || back->rampType != 0) continue;
      if (back->terrainType == TerrainType::Cliff || back->terrainType == TerrainType::Rough) continue;
      back->landType = LandType::Rock;
    }
  }
}

void TileCollection::smooth(const data::theaters::Theater& theater) {
  // The smoothing grid is the whole map-coordinate rectangle; the cells the
  // diamond leaves out count as missing neighbours.
  std::vector<data::theaters::SmoothingCell> grid(byMap_.size());
  // Grid positions equal byMap_ positions, so the results can be written back by the same index.
  for (std::size_t i = 0; i < byMap_.size(); ++i) {
    if (const Tile* tile = byMap_[i]) grid[i] = {tile->tileNum, tile->subTile, tile->rampType, true};
    else grid[i].exists = false;
  }
  const auto tiles = data::theaters::smoothTerrain(theater.tileSets(), grid, size_.width, size_.height);
  for (std::size_t i = 0; i < byMap_.size(); ++i)
    if (Tile* tile = byMap_[i]) tile->tileNum = tiles[i];
}

std::int32_t TileCollection::computeCutoffHeight() const {
  for (std::int32_t dy = displaySize_.height - 1; dy >= 0; --dy) {
    bool found = false;
    std::int32_t highest = 0;
    // With a display width of 20 this covers columns 1 to 15; below width 6 no column qualifies
    // and the result is 0.
    for (std::int32_t dx = 1; dx <= displaySize_.width - 5; ++dx) {
      const Tile* tile = getByDisplayCoords(dx, dy);
      if (!tile) continue;
      highest = found ? std::max(highest, tile->z) : tile->z;
      found = true;
    }
    if (found) return highest;
  }
  return 0;
}

Tile* TileCollection::getByMapCoords(std::int32_t rx, std::int32_t ry) const {
  // Checked before flattening, because with width 100 the position (100, 0) would otherwise give
  // index 100, which belongs to (0, 1).
  if (rx < 0 || ry < 0 || rx >= size_.width || ry >= size_.height) return nullptr;
  return byMap_[static_cast<std::size_t>(rx) + static_cast<std::size_t>(ry) * static_cast<std::size_t>(size_.width)];
}

Tile* TileCollection::getByDisplayCoords(std::int32_t dx, std::int32_t dy) const {
  if (dx < 0 || dy < 0 || dx >= displaySize_.width || dy >= displaySize_.height) return nullptr;
  return byDisplay_[static_cast<std::size_t>(dx) +
                    static_cast<std::size_t>(dy) * static_cast<std::size_t>(displaySize_.width)];
}

Tile* TileCollection::getNeighbourTile(const Tile& tile, Direction direction) const {
  const CellOffset step = directionOffset(direction);
  return getByMapCoords(tile.rx + step.dx, tile.ry + step.dy);
}

std::vector<Tile*> TileCollection::getAllNeighbourTiles(const Tile& tile) const {
  std::vector<Tile*> out;
  out.reserve(kNeighbourOrder.size());
  for (const auto& step : kNeighbourOrder)
    if (Tile* n = getByMapCoords(tile.rx + step.dx, tile.ry + step.dy)) out.push_back(n);
  return out;
}

std::vector<Tile*> TileCollection::getInRectangle(const TileRect& rect) const {
  std::vector<Tile*> out;
  const std::int32_t x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
  // The far edge is taken from the unclipped origin, so x -2 with width 5 yields columns 0 to 2
  // rather than 0 to 4.
  const std::int32_t x1 = std::min(size_.width, rect.x + rect.width);
  const std::int32_t y1 = std::min(size_.height, rect.y + rect.height);
  for (std::int32_t ry = y0; ry < y1; ++ry)
    for (std::int32_t rx = x0; rx < x1; ++rx)
      if (Tile* tile = getByMapCoords(rx, ry)) out.push_back(tile);
  return out;
}

// Inserts into the mutable map on the first request even though the method is const. The cell's
// index stays -1, which Terrain tests before marking cells. With a file width of 50, position (10,
// 60) gets dx -1 and dy 19.
Tile& TileCollection::getPlaceholderTile(std::int32_t rx, std::int32_t ry) const {
  auto& slot = placeholders_[{rx, ry}];
  if (!slot) {
    slot = std::make_unique<Tile>();
    slot->rx = rx, slot->ry = ry;
    slot->dx = rx - ry + mapFileWidth_ - 1;
    slot->dy = rx + ry - mapFileWidth_ - 1;
    slot->terrainType = TerrainType::Rock1;
    slot->landType = LandType::Rock;
    slot->id = tileId(rx, ry);
    slot->placeholder = true;
  }
  return *slot;
}

double TileCollection::getHeightAt(const Tile& tile, double fx, double fy) const {
  const auto& c = rampCornerHeights(tile.rampType);
  const double a = c[0], b = c[1], cc = c[2], d = c[3];
  // Bilinear blend of the four corners, whose weights sum to 1: b counts fully at (0, 0), cc at
  // (1, 0), a at (0, 1) and d at (1, 1). Ramp type 1 raises cc and d by 1, so the middle of such a
  // cell at z 3 is 3.5 high.
  return tile.z + b * (1 - fx) * (1 - fy) + cc * fx * (1 - fy) + a * (1 - fx) * fy + d * fx * fy;
}

}  // namespace kestrum::sim
