#pragma once
// Units and cell addressing of the battlefield.
//
// - A cell is 256 leptons along each edge. World x = rx * 256 + offset x,
//   world z = ry * 256 + offset y; world y is the height.
// - One height level is 128 leptons * zScale in world units, zScale being
//   cos(pi/4) / cos(pi/6) through the simulation's table sine.
// - Sub-cell 0 is the centre; 1..4 are the quarter points. Infantry take the
//   sub-cells in the order 2, 4, 3; vehicles and aircraft stand on 0.
#include <array>
#include <cstdint>

#include "sim/math/vector.h"

namespace kestrum::sim {

enum class Direction : std::int8_t {
  Top = 0,
  TopLeft = 1,
  TopRight = 2,
  Left = 3,
  Right = 4,
  BottomLeft = 5,
  Bottom = 6,
  BottomRight = 7,
};

struct CellOffset {
  int dx = 0;
  int dy = 0;
};

// The (rx, ry) step to the neighbour in `direction`.
CellOffset directionOffset(Direction direction);

struct Coords {
  static constexpr double LEPTONS_PER_TILE = 256;
  static constexpr double LEPTONS_PER_HEIGHT_LEVEL = 128;

  static double zScale();
  static double tileHeightToWorld(double height);
  static double worldToTileHeight(double worldY);

  // The lepton offset of a sub-cell inside its cell (0..4; others throw).
  static Vector2 subCellOffset(int subCell);
};

inline constexpr std::array<int, 3> kInfantrySubCells = {2, 4, 3};

}  // namespace kestrum::sim
