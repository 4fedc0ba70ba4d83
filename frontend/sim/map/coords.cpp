/*
 * Gives the fixed offsets for neighbours and sub-cells and converts between height levels and
 * world units, both height conversions sharing zScale so that one undoes the other up to rounding.
 */
#include "sim/map/coords.h"

#include <stdexcept>
#include <string>

#include "sim/math/det_math.h"

namespace kestrum::sim {

CellOffset directionOffset(Direction direction) {
  switch (direction) {
    case Direction::Top:
      return {-1, -1};
    case Direction::TopLeft:
      return {-1, 0};
    case Direction::TopRight:
      return {0, -1};
    case Direction::Left:
      return {-1, 1};
    case Direction::Right:
      return {1, -1};
    case Direction::BottomLeft:
      return {0, 1};
    case Direction::Bottom:
      return {1, 1};
    case Direction::BottomRight:
      return {1, 0};
  }
  // Reached only by a value cast from outside the enumerators 0 to 7.
  throw std::out_of_range("Unknown direction " + std::to_string(static_cast<int>(direction)));
}

// Computed on the first call and reused after that. The ratio is about 0.7071 / 0.8660 = 0.8165,
// so one height level comes to about 128 * 0.8165 = 104.5 world units.
double Coords::zScale() {
  static const double scale = det::cos(det::kPi / 4) / det::cos(det::kPi / 6);
  return scale;
}

double Coords::tileHeightToWorld(double height) { return height * LEPTONS_PER_HEIGHT_LEVEL * zScale(); }

double Coords::worldToTileHeight(double worldY) { return worldY / (LEPTONS_PER_HEIGHT_LEVEL * zScale()); }

Vector2 Coords::subCellOffset(int subCell) {
  switch (subCell) {
    case 0:
      return {128, 128};
    case 1:
      return {64, 64};
    case 2:
      return {192, 64};
    case 3:
      return {64, 192};
    case 4:
      return {192, 192};
  }
  throw std::out_of_range("Unknown sub-cell " + std::to_string(subCell));
}

}  // namespace kestrum::sim
