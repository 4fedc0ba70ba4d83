#pragma once
// The cell collection: every cell of the map in flat arrays indexed by map
// coordinates (rx + ry * width) and by display coordinates (dx + dy * display
// width).
//
// Model and invariants
// - Built once from the map file's cells. The map size is (max rx + 1) x
//   (max ry + 1), the display size likewise from dx and dy; the diamond of a
//   map leaves holes in both arrays, where lookups give nullptr (as they do
//   outside the arrays).
// - Each cell's image is picked with the map model's own random source (the
//   image variant), one draw per cell with files, in the map file's cell
//   order; that source is not the game's generator and not in the world hash.
// - Terrain type, land type and ramp type come from the picked image. An
//   image with an unknown terrain type fails the build ("Tile (rx, ry) has
//   unknown terrain type "n"").
// - Behind cliffs (CliffBackImpassability >= 2): lower cells at (-2,-2),
//   (-1,-1), (-1,+1), (+1,-1), (0,+1), (+1,0) from a cliff cell that are not
//   Cliff or Rough terrain and not ramps become Rock. Rock stays Rock when
//   objects come and go (tile occupation keeps the other land types).
// - LAT and ramp smoothing (data/theaters/terrain_smoothing.h) rewrite
//   tileNum once after the images are picked, except in the snow theater.
//   Terrain and ramp types stay those of the picked image.
// - Cells live as long as the collection; Tile* handed out stay valid. Only
//   tile occupation and bridges change a cell's land types afterwards.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sim/map/coords.h"
#include "sim/map/tile.h"

namespace kestrum::data {
class MapFile;
class Rules;
namespace theaters {
class Theater;
}
}  // namespace kestrum::data

namespace kestrum::sim {

// The map model's own random source while it is built (the image variants).
using MapRandomInt = std::function<std::int32_t(std::int32_t min, std::int32_t max)>;

struct MapSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct TileRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

class TileCollection {
 public:
  // Throws std::runtime_error for a cell with an unknown terrain type and the
  // tile sets' TileSetsError for a tile number or sub-tile they do not hold.
  TileCollection(const data::MapFile& map, const data::theaters::Theater& theater, const data::Rules& rules,
                 const MapRandomInt& random);
  ~TileCollection();
  TileCollection(const TileCollection&) = delete;
  TileCollection& operator=(const TileCollection&) = delete;

  MapSize getMapSize() const { return size_; }
  MapSize getDisplaySize() const { return displaySize_; }

  Tile* getByMapCoords(std::int32_t rx, std::int32_t ry) const;
  Tile* getByDisplayCoords(std::int32_t dx, std::int32_t dy) const;
  Tile* getNeighbourTile(const Tile& tile, Direction direction) const;
  // Existing neighbours in the order (+1,+1), (-1,-1), (-1,+1), (+1,-1),
  // (0,+1), (+1,0), (-1,0), (0,-1).
  std::vector<Tile*> getAllNeighbourTiles(const Tile& tile) const;
  // The existing cells of a map-coordinate rectangle, row by row (ry, then rx).
  std::vector<Tile*> getInRectangle(const TileRect& rect) const;
  // Every cell, in storage order (map coordinates, row by row).
  const std::vector<Tile*>& getAll() const { return all_; }
  // A detached Rock cell at height 0 for a position just off the map; the
  // same cell for the same coordinates for the collection's lifetime.
  Tile& getPlaceholderTile(std::int32_t rx, std::int32_t ry) const;

  std::int32_t getMinTileHeight() const { return minHeight_; }
  std::int32_t getMaxTileHeight() const { return maxHeight_; }
  // The highest z of the lowest display row that has a cell in columns
  // 1 .. display width - 5 (bounds cut the map's bottom edge by it).
  std::int32_t getCutoffTileHeight() const { return cutoffHeight_; }

  // Ground height in height levels (z included) at fraction (fx, fy) of a
  // cell, following its ramp.
  double getHeightAt(const Tile& tile, double fx, double fy) const;

 private:
  void applyCliffBack();
  void smooth(const data::theaters::Theater& theater);
  std::int32_t computeCutoffHeight() const;

  MapSize size_, displaySize_;
  std::int32_t mapFileWidth_ = 0;
  std::int32_t minHeight_ = 0, maxHeight_ = 0, cutoffHeight_ = 0;
  std::vector<Tile> storage_;  // never resized after the build: Tile* stay valid
  std::vector<Tile*> all_;
  std::vector<Tile*> byMap_, byDisplay_;
  std::vector<std::uint8_t> isCliff_;  // by storage index, while building
  mutable std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<Tile>> placeholders_;
};

// The ramp corner row [a, b, c, d] of ramp type 0..20 (others throw
// std::out_of_range "Unknown ramp type n").
const std::array<std::int8_t, 4>& rampCornerHeights(int rampType);

}  // namespace kestrum::sim
