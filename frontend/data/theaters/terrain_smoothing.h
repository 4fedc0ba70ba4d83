#pragma once
// LAT and ramp smoothing: the pass the map model runs once over a map's cells
// when it builds the map, so that LAT ground blends into its neighbours and
// ramps meet flat ground with their smoothed pieces.
//
// The grid is width x height cells, row by row (index ry x width + rx);
// neighbours are TopRight (rx, ry - 1), BottomRight (rx + 1, ry), BottomLeft
// (rx, ry + 1) and TopLeft (rx - 1, ry); a neighbour outside the grid, or a
// cell marked as missing, does not exist. The pass is a pure function: every
// decision reads the input and the sets found in the first step, never a
// tile another cell was just given. A tile number the catalogue does not
// hold belongs to no set.
//
//   1. A cell of a CLAT set counts as its LAT set and becomes that set's
//      first tile (a CLAT set without an existing LAT set stays as it is).
//   2. A cell of a LAT set takes the mask 1, 2, 4, 8 of its TopRight,
//      BottomRight, BottomLeft and TopLeft neighbours whose set may connect
//      with its own (a different set, canConnectTiles); a mask above 0 makes
//      it tile `mask` of the matching CLAT set.
//   3. Otherwise a cell of the RampBase set with ramp type r in 1..4 counts
//      its flat neighbours (ramp type 0): 1 for the first and 2 for the
//      second of TopLeft/BottomRight (r = 1), TopRight/BottomLeft (2),
//      BottomRight/TopLeft (3), BottomLeft/TopRight (4), starting at -1; any
//      result but -1 makes it tile 3 x (r - 1) + result of the RampSmooth set.
#include <cstdint>
#include <span>
#include <vector>

#include "data/theaters/tile_sets.h"

namespace kestrum::data::theaters {

struct SmoothingCell {
  std::int32_t tileNum = 0;
  std::int32_t subTile = 0;
  std::uint8_t rampType = 0;  // of the cell's image; 0 is flat
  // A grid position the map leaves out (a map's diamond does not fill its
  // rectangle): it is nobody's neighbour and keeps its tile.
  bool exists = true;
};

// The cells' tile numbers after smoothing, in the grid's order. Throws
// std::invalid_argument "Grid of <w>x<h> cells needs <n> cells, got <m>".
std::vector<std::int32_t> smoothTerrain(const TileSets& tileSets, std::span<const SmoothingCell> cells,
                                        std::int32_t width, std::int32_t height);

}  // namespace kestrum::data::theaters
