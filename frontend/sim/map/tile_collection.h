#pragma once
// The cell collection: every cell of the map in flat arrays indexed by map
// coordinates (rx + ry * width) and by display coordinates (dx + dy * width).
#include <cstdint>
#include <functional>
#include <memory>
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
  std::vector<Tile*> getInRectangle(const TileRect& rect) const;
  // Every cell, in storage order (map coordinates, row by row).
  const std::vector<Tile*>& getAll() const { return all_; }
  // A detached Rock cell at height 0 for a position just off the map.
  Tile& getPlaceholderTile(std::int32_t rx, std::int32_t ry) const;

  std::int32_t getMinTileHeight() const;
  std::int32_t getMaxTileHeight() const;
  std::int32_t getCutoffTileHeight() const;

  // Ground height in height levels at fraction (fx, fy) of a cell (ramps).
  double getHeightAt(const Tile& tile, double fx, double fy) const;

 private:
  MapSize size_, displaySize_;
  std::vector<std::unique_ptr<Tile>> storage_;
  std::vector<Tile*> all_;
  std::vector<Tile*> byMap_, byDisplay_;
  mutable std::vector<std::unique_ptr<Tile>> placeholders_;
};

// The ramp corner row [a, b, c, d] of ramp type 0..20.
const std::array<std::int8_t, 4>& rampCornerHeights(int rampType);

}  // namespace kestrum::sim
