/*
 * Keeps a spatial tree of technos in step with their movement. add inserts a techno and subscribes
 * to its position, a tile change then leads through update to a move in the tree, and remove
 * undoes both.
 */
#include "sim/map/technos_by_tile.h"

#include <stdexcept>

#include "sim/objects/techno.h"

namespace kestrum::sim {

TechnosByTile::TechnosByTile(MapSize size) : tree_(size.width, size.height) {}

TechnosByTile::~TechnosByTile() {
  // The callbacks capture this index, so they must not outlive it.
  for (auto& entry : watches_) entry.value();
}

const Tile& TechnosByTile::keyTile(const Techno& techno) {
  if (techno.isBuilding()) {
    const auto& building = static_cast<const Building&>(techno);
    // A building without a centre tile falls back to its position's tile.
    if (building.centerTile) return *building.centerTile;
  }
  if (!techno.position.tile) throw std::logic_error("Techno " + techno.name + " has no cell to be indexed by");
  return *techno.position.tile;
}

void TechnosByTile::add(Techno& techno) {
  const Tile& tile = keyTile(techno);
  // The insert comes first, so if it throws, no subscription is left behind.
  tree_.insert(techno, tile.rx, tile.ry);
  watches_.insert(techno.id, techno.position.onPositionChange.subscribe([this, &techno](PositionChange change) {
    if (change.tileChanged) update(techno);
  }));
}

std::vector<Techno*> TechnosByTile::queryRange(const CellBox& box) const { return tree_.queryRange(box); }

void TechnosByTile::remove(const Techno& techno) {
  if (!tree_.remove(techno)) return;
  if (Unsubscribe* unsubscribe = watches_.find(techno.id)) {
    (*unsubscribe)();
    watches_.erase(techno.id);
  }
}

void TechnosByTile::update(Techno& techno) {
  if (!tree_.contains(&techno)) {
    add(techno);
    return;
  }
  const Tile& tile = keyTile(techno);
  tree_.move(techno, tile.rx, tile.ry);
}

}  // namespace kestrum::sim
