/*
 * Each finder turns a start cell into a lazy sequence of tiles: its constructor prepares the
 * candidates, and repeated getNextTile calls test them until one passes or none are left. The
 * ring, random and line finders look up a coordinate and pass the result, null included, to the
 * shared accepts check. The flood finder instead grows its candidates from each tile it hands out.
 * All progress lives in the finder, so a search cannot be rewound.
 */
#include "sim/map/tile_finders.h"

#include <algorithm>

#include "sim/map/map_bounds.h"

namespace kestrum::sim {

// The null test comes first because finders pass lookups that may lie off the map. Bounds are
// tested before the predicate, so without ignoreBounds the predicate only sees cells in bounds.
bool TileFinder::accepts(const Tile* tile) const {
  if (!tile) return false;
  if (!options_.ignoreBounds && !bounds_.isWithinBounds(*tile)) return false;
  return !options_.predicate || options_.predicate(*tile);
}

// --- RadialTileFinder --------------------------------------------------------

RadialTileFinder::RadialTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start,
                                   MapSize foundation, std::int32_t startDistance, std::int32_t maxDistance,
                                   TileFinderOptions options)
    : TileFinder(tiles, bounds, std::move(options)),
      rx_(start.rx),
      ry_(start.ry),
      foundation_{std::max(1, foundation.width), std::max(1, foundation.height)},
      distance_(std::max(0, startDistance)),
      maxDistance_(maxDistance) {
  // A start distance beyond the maximum leaves the ring empty, and getNextTile then returns
  // nullptr at once.
  if (distance_ <= maxDistance_) fillRing();
}

void RadialTileFinder::fillRing() {
  ring_.clear();
  next_ = 0;
  const std::int32_t d = distance_;
  if (d == 0) {
    ring_.push_back({rx_, ry_});
    return;
  }
  // For a 2 x 1 foundation at (5, 5) and d = 1, the corners are (4, 4) and (7, 6): two edges of 4
  // cells and two of 1, 10 in all.
  const std::int32_t x0 = rx_ - d, y0 = ry_ - d;
  const std::int32_t x1 = rx_ + foundation_.width - 1 + d, y1 = ry_ + foundation_.height - 1 + d;
  for (std::int32_t x = x1; x >= x0; --x) ring_.push_back({x, y1});
  for (std::int32_t y = y1 - 1; y > y0; --y) ring_.push_back({x1, y});
  for (std::int32_t x = x0; x <= x1; ++x) ring_.push_back({x, y0});
  for (std::int32_t y = y0 + 1; y < y1; ++y) ring_.push_back({x0, y});
}

Tile* RadialTileFinder::getNextTile() {
  while (distance_ <= maxDistance_) {
    while (next_ < ring_.size()) {
      const CellOffset cell = ring_[next_++];
      Tile* tile = tiles_.getByMapCoords(cell.dx, cell.dy);
      if (accepts(tile)) return tile;
    }
    // The distance moves on only when a later call finds the ring used up, so currentDistance()
    // still matches the tile just returned.
    ++distance_;
    if (distance_ <= maxDistance_) fillRing();
  }
  return nullptr;
}

// --- RandomTileFinder --------------------------------------------------------

RandomTileFinder::RandomTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start,
                                   std::int32_t distance, RandomIntSource random, TileFinderOptions options,
                                   bool includeStart)
    : TileFinder(tiles, bounds, std::move(options)), random_(std::move(random)) {
  const std::int32_t d = std::max(0, distance);
  for (std::int32_t y = start.ry - d; y <= start.ry + d; ++y)
    for (std::int32_t x = start.rx - d; x <= start.rx + d; ++x)
      if (includeStart || x != start.rx || y != start.ry) remaining_.push_back({x, y});
}

Tile* RandomTileFinder::getNextTile() {
  while (!remaining_.empty()) {
    const std::int32_t last = static_cast<std::int32_t>(remaining_.size()) - 1;
    // The clamp keeps the index valid whatever the source returns. With distance 1 and no start
    // cell, the first draw covers 0 to 7.
    const std::int32_t pick = std::clamp(random_(0, last), 0, last);
    const CellOffset cell = remaining_[static_cast<std::size_t>(pick)];
    // Erasing in place keeps the remaining cells in row order, which decides the cell that a given
    // draw selects.
    remaining_.erase(remaining_.begin() + pick);
    Tile* tile = tiles_.getByMapCoords(cell.dx, cell.dy);
    if (accepts(tile)) return tile;
  }
  return nullptr;
}

// --- FloodTileFinder ---------------------------------------------------------

FloodTileFinder::FloodTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start,
                                 TileFinderOptions options)
    : TileFinder(tiles, bounds, std::move(options)) {
  const MapSize size = tiles_.getMapSize();
  seen_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0);
  Tile* first = tiles_.getByMapCoords(start.rx, start.ry);
  if (first && accepts(first)) {
    seen_[static_cast<std::size_t>(first->index)] = 1;
    stack_.push_back(first);
  }
}

Tile* FloodTileFinder::getNextTile() {
  if (stack_.empty()) return nullptr;
  Tile* tile = stack_.back();
  stack_.pop_back();
  // Neighbours are checked and queued before this tile is returned, so what the caller then does
  // to it cannot change them.
  for (Tile* n : tiles_.getAllNeighbourTiles(*tile)) {
    auto& seen = seen_[static_cast<std::size_t>(n->index)];
    if (seen) continue;
    // Marked before the check, so a rejected cell is not tested again from another side.
    seen = 1;
    if (accepts(n)) stack_.push_back(n);
  }
  return tile;
}

// --- LineTileFinder ----------------------------------------------------------

LineTileFinder::LineTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start,
                               Direction direction, std::int32_t maxDistance, TileFinderOptions options,
                               bool includeStart)
    : TileFinder(tiles, bounds, std::move(options)),
      rx_(start.rx),
      ry_(start.ry),
      step_(directionOffset(direction)),
      distance_(includeStart ? 0 : 1),
      maxDistance_(maxDistance) {}

Tile* LineTileFinder::getNextTile() {
  while (distance_ <= maxDistance_) {
    Tile* tile = tiles_.getByMapCoords(rx_ + step_.dx * distance_, ry_ + step_.dy * distance_);
    ++distance_;
    if (!tile) {
      // Moving past the maximum makes the end permanent for later calls.
      distance_ = maxDistance_ + 1;
      return nullptr;
    }
    if (accepts(tile)) return tile;
  }
  return nullptr;
}

}  // namespace kestrum::sim
