#pragma once
// TechnosByTile: the technos of the world indexed by their cell, for finding
// them by area (targets in range, units near a point, bots' scans).
//
// Model
// - A unit is keyed by its position's cell, a building by its centre cell.
//   The key is taken when the techno is added (on spawn) and follows it: the
//   index listens to the position of every techno it holds and re-keys it
//   when it changes cells, until the techno is removed (on unspawn).
//   update re-keys by hand (a building whose centre cell was reassigned).
// - The index is a CellQuadTree over the map rectangle (split above 10
//   technos, join at 5 or fewer, depth from the map size); queryRange answers
//   in id order.
#include <cstdint>
#include <vector>

#include "base/containers/ordered_map.h"
#include "sim/game/event_dispatcher.h"
#include "sim/map/cell_quad_tree.h"
#include "sim/map/tile_collection.h"

namespace kestrum::sim {

class Techno;

class TechnosByTile {
 public:
  explicit TechnosByTile(MapSize size);
  ~TechnosByTile();
  TechnosByTile(const TechnosByTile&) = delete;
  TechnosByTile& operator=(const TechnosByTile&) = delete;

  // Throws std::logic_error when the techno is already indexed or has no cell.
  void add(Techno& techno);
  // Does nothing for a techno that is not indexed.
  void remove(const Techno& techno);
  // Re-keys an indexed techno after it changed cells; adds it when missing.
  void update(Techno& techno);
  bool contains(const Techno& techno) const { return tree_.contains(&techno); }
  std::size_t size() const { return tree_.size(); }

  // Technos whose key lies in the box, in id order.
  std::vector<Techno*> queryRange(const CellBox& box) const;

  const CellQuadTree<Techno>& tree() const { return tree_; }

  // The cell a techno is keyed by: its centre cell for a building.
  static const Tile& keyTile(const Techno& techno);

 private:
  CellQuadTree<Techno> tree_;
  OrderedMap<std::int32_t, Unsubscribe> watches_;  // by techno id
};

}  // namespace kestrum::sim
