/*
 * Keeps the map's limits in display coordinates and tests or clamps positions against them. The
 * map file's local rectangle is converted once into localSize_, and the buildable area is derived
 * from it by a fixed inset. Tiles are tested against the buildable area at their row less their
 * height, world positions against the full map. Later updates can only widen the limits, and
 * listeners hear of a real change after it is stored.
 */
#include "sim/map/map_bounds.h"

#include <algorithm>
#include <stdexcept>

#include "base/log.h"
#include "data/maps/map_file.h"

namespace kestrum::sim {
namespace {

// Rows that the bottom edge of every map loses at least (more where the
// bottom row is higher).
constexpr std::int32_t kMinCutoff = 9;
// How many double rows clamping walks down looking for a cell in bounds.
constexpr int kMaxClampSteps = 30;

// Shared edges count as contained, so a rectangle contains itself.
bool containsRect(const TileRect& outer, const TileRect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

}  // namespace

MapBounds::MapBounds(const data::MapFile& map, const TileCollection& tiles)
    : tiles_(&tiles), mapFileSize_{map.fullSize.width, map.fullSize.height} {
  fullSize_ = {2 * map.fullSize.x, 2 * map.fullSize.y, 2 * map.fullSize.width, 2 * map.fullSize.height};
  constexpr double kEdge = 1.0 / 30;
  clampedFull_ = {1, 2, 2.0 * (mapFileSize_.width - 1) - kEdge, 2.0 * (mapFileSize_.height - 1) + 1 - kEdge};
  // Must come last: the conversion reads tiles_, mapFileSize_ and fullSize_.
  setLocal(localFromMapFile(map.localSize));
}

TileRect MapBounds::localFromMapFile(const data::MapRect& local) const {
  const std::int32_t x = std::max(2, local.x);
  const std::int32_t width = std::min(fullSize_.width - 2 - x, local.width);
  const std::int32_t cutoff = std::max(kMinCutoff, tiles_->getCutoffTileHeight());
  // The second term keeps the area off the cut bottom rows. For a map 100 high with local y 5 and
  // cutoff 9 it is 200 - 4 - 9 = 187: a local height of 80 gives 169 and is kept, 95 would give
  // 199 and is cut to 187.
  const std::int32_t height =
      std::min(2 * (local.height + 5) - 1, 2 * mapFileSize_.height - 2 * (local.y - 3) - cutoff);
  return {2 * x, 2 * local.y - 4, 2 * width, height};
}

// Sets both rectangles together so they cannot drift apart. A local area of {4, 6, 192, 169} gives
// a buildable one of {4, 10, 190, 161}.
void MapBounds::setLocal(TileRect local) {
  localSize_ = local;
  buildable_ = {local.x, local.y + 4, local.width - 2, local.height - 8};
}

bool MapBounds::updateLocalSize(const data::MapRect& localSize) {
  const TileRect local = localFromMapFile(localSize);
  if (!containsRect(local, localSize_)) {
    logWarning("New map limits must be outside old limits. Skipping.");
    return false;
  }
  // Unchanged limits are accepted and return true, but send no event, which spares listeners such
  // as the map a needless rebuild of graphs.
  const bool changed = local.x != localSize_.x || local.y != localSize_.y || local.width != localSize_.width ||
                       local.height != localSize_.height;
  setLocal(local);
  if (changed) onLocalSizeChange.dispatch();
  return true;
}

bool MapBounds::isWithinBounds(const Tile& tile) const {
  const BoundsRect r{double(buildable_.x), double(buildable_.y), double(buildable_.width), double(buildable_.height)};
  // A tile at row 12 with height 3 is tested at row 9, so height can lift it out over the top
  // edge.
  return r.contains(tile.dx, tile.dy - tile.z);
}

bool MapBounds::isWithinHardBounds(const Vector3& worldPosition) const {
  // Turns the cell axes into display axes; height is ignored. On a map 100 wide, u = 60.5 and v =
  // 50.5 give column 110 and row 11.
  const double u = worldPosition.x / Coords::LEPTONS_PER_TILE;
  const double v = worldPosition.z / Coords::LEPTONS_PER_TILE;
  const double halfWidth = fullSize_.width / 2.0;
  return clampedFull_.contains(u - v + halfWidth, u + v - halfWidth);
}

Tile& MapBounds::clampWithinBounds(const Tile& tile) const {
  const TileRect& r = buildable_;
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
  // not allow.
  const std::int32_t px = std::clamp(tile.dx, r.x, std::max(r.x, r.x + r.width));
  std::int32_t py = std::clamp(tile.dy - tile.z, r.y, std::max(r.y, r.y + r.height));
  // Display cells exist where the row has the column's parity.
  if (((px + py) & 1) != 0) ++py;
  // Going back by two keeps the parity just set: with column 4 and bottom row 171, 171 becomes 172
  // and then 170.
  if (py > r.y + r.height) py -= 2;

  if (Tile* cell = tiles_->getByDisplayCoords(px, py); cell && isWithinBounds(*cell)) {
    // A cell further down the column that stands high enough is drawn over
    // this point: the lowest of those still in bounds is the one seen.
    Tile* seen = cell;
    for (std::int32_t step = 1;; ++step) {
      Tile* below = tiles_->getByDisplayCoords(px, py + 2 * step);
      // The cell at step 2 lies four rows down and needs height 4 to reach this row. The first one
      // missing or too low ends the search.
      if (!below || below->z < 2 * step) break;
      if (isWithinBounds(*below)) seen = below;
    }
    return *seen;
  }
  // Used when the point has no cell or its height puts it out of bounds. Steps of two rows keep
  // the parity, and the first cell in bounds wins.
  for (std::int32_t step = 1; step <= kMaxClampSteps; ++step) {
    Tile* below = tiles_->getByDisplayCoords(px, py + 2 * step);
    if (below && isWithinBounds(*below)) return *below;
  }
  throw std::runtime_error("Exceeded max elevation while trying to clamp tile to map bounds");
}

}  // namespace kestrum::sim
