#pragma once
// TechnosByTile: the technos of the world indexed by their cell, for finding
// them by area (targets in range, units near a point, bots' scans).
//
// Model
// - A unit is keyed by its position's cell, a building by its centre cell.
//   Keys are taken when the techno is added (on spawn) and again on update
//   (whoever moves a techno to another cell calls update); the index never
//   watches positions by itself.
// - The index is a CellQuadTree over the map rectangle (split above 10
//   technos, join at 5 or fewer, depth from the map size); queryRange answers
//   in id order.
#include <cstdint>
#include <vector>

#include "sim/map/cell_quad_tree.h"
#include "sim/map/tile_collection.h"

namespace kestrum::sim {

class Techno;

class TechnosByTile {
 public:
  explicit TechnosByTile(MapSize size);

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
};

}  // namespace kestrum::sim
