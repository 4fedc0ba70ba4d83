/*
 * Keeps two matching indexes: the occluders of each cell, and the cells each occluder was
 * registered on. Adding an object fills both and sets the cells' occluded flags; removing it walks
 * the stored cells to undo exactly that. The queries only read these indexes.
 */
#include "sim/map/tile_occlusion.h"

#include <algorithm>

#include "sim/objects/game_object.h"

namespace kestrum::sim {
namespace {

const std::vector<GameObject*> kNone;

}  // namespace

TileOcclusion::TileOcclusion(TileCollection& tiles)
    : tiles_(tiles), byCell_(std::size_t(tiles.getMapSize().width) * std::size_t(tiles.getMapSize().height)) {}

void TileOcclusion::addOccluder(GameObject& object) {
  if (!object.art.canHideThings || !object.position.tile || cellsOf_.count(&object)) return;
  const Tile& corner = *object.position.tile;
  std::vector<Tile*> cells;
  for (const ArtCell& offset : occludedCellOffsets(object.getFoundation(), object.art)) {
    Tile* tile = tiles_.getByMapCoords(corner.rx + offset.x, corner.ry + offset.y);
    // An object whose hidden cells are all off the map is still registered, with an empty list.
    if (!tile) continue;
    byCell_[std::size_t(tile->index)].push_back(&object);
    tile->occluded = true;
    cells.push_back(tile);
  }
  cellsOf_.emplace(&object, std::move(cells));
}

void TileOcclusion::removeOccluder(const GameObject& object) {
  auto it = cellsOf_.find(&object);
  if (it == cellsOf_.end()) return;
  for (Tile* tile : it->second) {
    auto& list = byCell_[std::size_t(tile->index)];
    std::erase(list, &object);
    // The flag stays set while another occluder still hides the cell.
    tile->occluded = !list.empty();
  }
  cellsOf_.erase(it);
}

const std::vector<GameObject*>& TileOcclusion::getOccludersOnTile(const Tile& tile) const {
  // Tiles without a slot share one static empty list, so the returned reference stays valid.
  if (tile.index < 0 || std::size_t(tile.index) >= byCell_.size()) return kNone;
  return byCell_[std::size_t(tile.index)];
}

std::vector<Tile*> TileOcclusion::getOccludedTiles(const GameObject& object) const {
  auto it = cellsOf_.find(&object);
  return it == cellsOf_.end() ? std::vector<Tile*>{} : it->second;
}

}  // namespace kestrum::sim
