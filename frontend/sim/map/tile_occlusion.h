#pragma once
// TileOcclusion: for each cell, the tall objects that hide it from view.
//
// Model
// - An occluder is an object whose art says CanHideThings (tall buildings,
//   trees). It hides the cells behind it: with occupy height h, max(0, h - 2)
//   steps diagonally up-left (rx - 1, ry - 1 per step) from each cell of the
//   foundation's back row (y = 0) and back column (x = 0), plus the art's
//   AddOccupy cells, minus its RemoveOccupy cells (both as offsets from the
//   object's corner cell). Cells off the map are left out.
// - A cell's `occluded` flag is kept equal to "some occluder hides it".
// - The cells of an occluder are taken when it is added; remove uses the same
//   cells, so moving an occluder means remove, move, add.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "sim/map/tile_collection.h"
#include "sim/objects/object_art.h"

namespace kestrum::sim {

class GameObject;

// Offsets from the corner cell of the cells an object hides, each once, in
// the order: steps from the back edges (nearest step first, back row then
// back column), then AddOccupy; RemoveOccupy cells taken out.
std::vector<ArtCell> occludedCellOffsets(FoundationSize foundation, const ObjectArt& art);

class TileOcclusion {
 public:
  explicit TileOcclusion(TileCollection& tiles);

  // Registers `object` at its current cell; does nothing when its art cannot
  // hide things or it is already registered.
  void addOccluder(GameObject& object);
  void removeOccluder(const GameObject& object);

  const std::vector<GameObject*>& getOccludersOnTile(const Tile& tile) const;
  bool isTileOccluded(const Tile& tile) const { return !getOccludersOnTile(tile).empty(); }
  // The cells `object` hides while registered (empty otherwise).
  std::vector<Tile*> getOccludedTiles(const GameObject& object) const;

 private:
  TileCollection& tiles_;
  std::vector<std::vector<GameObject*>> byCell_;
  // Looked up only, never iterated.
  std::unordered_map<const GameObject*, std::vector<Tile*>> cellsOf_;
};

}  // namespace kestrum::sim
