/*
 * Folds the rally point's cell coordinates into a hash, with -1, -1 standing for no point.
 */
#include "sim/objects/orders/rally_point_trait.h"

#include "base/hash/fnv.h"
#include "sim/map/tile.h"

namespace kestrum::sim {

std::uint32_t RallyPointTrait::getHash() const {
  if (!rallyPoint) return fnv32aStrings({"RallyPointTrait", -1, -1});
  return fnv32aStrings({"RallyPointTrait", rallyPoint->rx, rallyPoint->ry});
}

}  // namespace kestrum::sim
