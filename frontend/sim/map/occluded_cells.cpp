/*
 * Works out which cell offsets an object covers: a set grown diagonally from its foundation, plus
 * the art's added cells, less its removed ones.
 */
#include "sim/map/tile_occlusion.h"

#include <algorithm>

namespace kestrum::sim {
namespace {

bool sameCell(const ArtCell& a, const ArtCell& b) { return a.x == b.x && a.y == b.y; }

void addOnce(std::vector<ArtCell>& cells, ArtCell cell) {
  if (std::none_of(cells.begin(), cells.end(), [&](const ArtCell& c) { return sameCell(c, cell); }))
    cells.push_back(cell);
}

}  // namespace

std::vector<ArtCell> occludedCellOffsets(FoundationSize foundation, const ObjectArt& art) {
  std::vector<ArtCell> cells;
  // Heights up to 2 add nothing. A foundation 2 wide and 1 deep with height 3 takes one step and
  // gives (-1,-1) and (0,-1).
  const int steps = std::max(0, int(art.occupyHeight) - 2);
  for (int s = 1; s <= steps; ++s) {
    for (int x = 0; x < foundation.width; ++x) addOnce(cells, {x - s, -s});
    for (int y = 0; y < foundation.height; ++y) addOnce(cells, {-s, y - s});
  }
  for (const ArtCell& c : art.addOccupy) addOnce(cells, c);
  // Removal comes last, so it also wins over addOccupy.
  std::erase_if(cells, [&](const ArtCell& c) {
    return std::any_of(art.removeOccupy.begin(), art.removeOccupy.end(),
                       [&](const ArtCell& r) { return sameCell(r, c); });
  });
  return cells;
}

}  // namespace kestrum::sim
