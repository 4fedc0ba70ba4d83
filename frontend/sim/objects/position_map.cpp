// The parts of ObjectPosition that resolve coordinates through the map's cell
// collection. Kept apart so that a position used without a map (a record not
// placed yet, a unit test of the trait logic) needs nothing of the map model.
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/js_number.h"
#include "sim/map/coords.h"
#include "sim/map/tile_collection.h"
#include "sim/objects/position.h"

namespace kestrum::sim {

namespace {

double rampHeightAt(const TileCollection& tiles, const Tile& tile, double fx, double fy) {
  return tiles.getHeightAt(tile, fx, fy);
}

}  // namespace

void ObjectPosition::attach(const TileCollection& tiles) {
  tiles_ = &tiles;
  heightAt_ = &rampHeightAt;
}

void ObjectPosition::moveToTileCoords(double x, double y, bool allowPlaceholders) {
  moveToLeptons({x * Coords::LEPTONS_PER_TILE, y * Coords::LEPTONS_PER_TILE}, allowPlaceholders);
}

void ObjectPosition::moveToLeptons(Vector2 leptons, bool allowPlaceholders) {
  if (!tiles_) throw std::logic_error("Position is not attached to a map");
  const double rx = std::floor(leptons.x / Coords::LEPTONS_PER_TILE);
  const double ry = std::floor(leptons.y / Coords::LEPTONS_PER_TILE);
  Tile* cell = nullptr;
  const bool inRange = std::abs(rx) < 1e9 && std::abs(ry) < 1e9;
  if (inRange) cell = tiles_->getByMapCoords(static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry));
  if (!cell) {
    if (!allowPlaceholders || !inRange) {
      throw std::range_error("Attempted move to a non-existent tile: [" +
                             numberToString(leptons.x / Coords::LEPTONS_PER_TILE) + "," +
                             numberToString(leptons.y / Coords::LEPTONS_PER_TILE) + "]");
    }
    cell = &tiles_->getPlaceholderTile(static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry));
  }
  place(*cell, {leptons.x - rx * Coords::LEPTONS_PER_TILE, leptons.y - ry * Coords::LEPTONS_PER_TILE});
}

}  // namespace kestrum::sim
