#pragma once
// Cell finders: small generators of cells around a start cell, used wherever
// the simulation looks for a free or suitable cell (placing units, scatter,
// deploying, dropping cargo).
//
// Model and invariants
// - A finder yields one cell per getNextTile call and nullptr once it is done
//   (and on every call after that).
// - A finder only yields cells that exist on the map and satisfy its
//   predicate (evaluated when the cell's turn comes, so it sees the world as
//   it is then); unless built with ignoreBounds, also only cells within the
//   playable bounds.
// - Finders that draw at random take the game's generateRandomInt (a
//   finder's draws are world state: they advance the game's generator).
// - A finder holds the collections it was given by reference: it must not
//   outlive the map.
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/map/coords.h"
#include "sim/map/tile.h"
#include "sim/map/tile_collection.h"

namespace kestrum::sim {

class MapBounds;

using TilePredicate = std::function<bool(const Tile&)>;
// An integer between min and max, both included (Game::generateRandomInt).
using RandomIntSource = std::function<std::int32_t(std::int32_t min, std::int32_t max)>;

struct TileFinderOptions {
  TilePredicate predicate;    // none: every cell
  bool ignoreBounds = false;  // also yield cells outside the playable bounds
};

class TileFinder {
 public:
  virtual ~TileFinder() = default;
  virtual Tile* getNextTile() = 0;

 protected:
  TileFinder(const TileCollection& tiles, const MapBounds& bounds, TileFinderOptions options)
      : tiles_(tiles), bounds_(bounds), options_(std::move(options)) {}
  // Exists, within bounds unless ignored, and satisfies the predicate.
  bool accepts(const Tile* tile) const;

  const TileCollection& tiles_;
  const MapBounds& bounds_;
  TileFinderOptions options_;
};

// Rings around a foundation rectangle whose top-left cell is the start cell:
// for each distance d from startDistance to maxDistance, the cells d cells
// outside the rectangle, edge by edge: the bottom edge right to left (both
// corners), the right edge bottom to top, the top edge left to right (both
// corners), the left edge top to bottom (the side edges without corners).
// Distance 0 is the start cell alone, whatever the foundation.
class RadialTileFinder : public TileFinder {
 public:
  RadialTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start, MapSize foundation,
                   std::int32_t startDistance, std::int32_t maxDistance, TileFinderOptions options = {});
  Tile* getNextTile() override;
  std::int32_t currentDistance() const { return distance_; }

 private:
  void fillRing();

  std::int32_t rx_, ry_;
  MapSize foundation_;
  std::int32_t distance_, maxDistance_;
  std::vector<CellOffset> ring_;  // absolute (rx, ry) of the current ring
  std::size_t next_ = 0;
};

// The (2 d + 1) x (2 d + 1) square around the start cell in random order:
// each next cell is drawn uniformly among the square's cells not drawn yet
// (kept in row order: ry, then rx), so each yielded or skipped cell costs one
// draw. The start cell is left out unless includeStart.
class RandomTileFinder : public TileFinder {
 public:
  RandomTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start, std::int32_t distance,
                   RandomIntSource random, TileFinderOptions options = {}, bool includeStart = false);
  Tile* getNextTile() override;

 private:
  RandomIntSource random_;
  std::vector<CellOffset> remaining_;  // absolute (rx, ry)
};

// Cells connected to the start cell through cells that pass the finder's
// checks, depth first: the last cell found is searched next, neighbours in
// getAllNeighbourTiles order. The start cell comes first if it passes.
class FloodTileFinder : public TileFinder {
 public:
  FloodTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start,
                  TileFinderOptions options = {});
  Tile* getNextTile() override;

 private:
  std::vector<Tile*> stack_;
  std::vector<std::uint8_t> seen_;  // by map-coordinate index
};

// The cells 1 .. maxDistance steps from the start cell in one direction
// (0 .. maxDistance with includeStart); the walk ends at the map's edge.
// Cells failing the checks are skipped, not an end.
class LineTileFinder : public TileFinder {
 public:
  LineTileFinder(const TileCollection& tiles, const MapBounds& bounds, const Tile& start, Direction direction,
                 std::int32_t maxDistance, TileFinderOptions options = {}, bool includeStart = false);
  Tile* getNextTile() override;

 private:
  std::int32_t rx_, ry_;
  CellOffset step_;
  std::int32_t distance_, maxDistance_;
};

}  // namespace kestrum::sim
