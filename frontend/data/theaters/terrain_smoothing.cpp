/*
 * Works in two loops over the same grid. The first resolves the set of each cell and turns CLAT
 * cells back into their LAT set; the second chooses LAT transition tiles and smoothed ramp pieces.
 * The second loop reads neighbours from the sets array and the input cells and writes only to the
 * tiles array, so the order in which cells are visited does not change the outcome.
 */
#include "data/theaters/terrain_smoothing.h"

#include <array>
#include <stdexcept>
#include <string>

namespace kestrum::data::theaters {
namespace {

// The values index kOffsets and are also bit positions in the LAT mask, so TopLeft gives 1 << 3 =
// 8. Reordering them would select other CLAT tiles.
enum Direction { TopRight = 0, BottomRight = 1, BottomLeft = 2, TopLeft = 3 };

constexpr std::array<std::array<std::int32_t, 2>, 4> kOffsets = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

// For ramp types 1..4: the neighbour that counts 1 and the one that counts 2.
constexpr std::array<std::array<Direction, 2>, 4> kRampNeighbours = {{
    {TopLeft, BottomRight},
    {TopRight, BottomLeft},
    {BottomRight, TopLeft},
    {BottomLeft, TopRight},
}};

struct Grid {
  std::int32_t width, height;
  // The index of the neighbour in `direction`, or -1 outside the grid.
  std::int64_t neighbour(std::int64_t index, Direction direction) const {
    // Column and row are split before the step, so that leaving the right edge is not taken for
    // the start of the next row: in a grid 4 wide, index 3 going BottomRight gives rx = 4 and
    // returns -1.
    const std::int64_t rx = index % width + kOffsets[direction][0];
    const std::int64_t ry = index / width + kOffsets[direction][1];
    if (rx < 0 || ry < 0 || rx >= width || ry >= height) return -1;
    return ry * width + rx;
  }
};

// getTile is asked first because getSetNum throws for a number outside the catalogue. A cell that
// gets -1 here is not smoothed itself.
std::int32_t setOf(const TileSets& tileSets, std::int32_t tileNum) {
  return tileSets.getTile(tileNum) ? tileSets.getSetNum(tileNum) : -1;
}

}  // namespace

std::vector<std::int32_t> smoothTerrain(const TileSets& tileSets, std::span<const SmoothingCell> cells,
                                        std::int32_t width, std::int32_t height) {
  // Multiplied in 64 bits, as two large 32-bit sizes could overflow. With a side of zero or less
  // only an empty span is accepted.
  const std::int64_t count = width > 0 && height > 0 ? static_cast<std::int64_t>(width) * height : 0;
  if (static_cast<std::int64_t>(cells.size()) != count)
    throw std::invalid_argument("Grid of " + std::to_string(width) + "x" + std::to_string(height) + " cells needs " +
                                std::to_string(count) + " cells, got " + std::to_string(cells.size()));
  const Grid grid{width, height};
  std::vector<std::int32_t> tiles(cells.size());
  std::vector<std::int32_t> sets(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    tiles[i] = cells[i].tileNum;
    sets[i] = cells[i].exists ? setOf(tileSets, cells[i].tileNum) : -1;
    // The test for >= 0 is needed because an INI value may be negative, and isCLAT would then
    // match the -1 of a cell without a set.
    if (sets[i] >= 0 && tileSets.isCLAT(sets[i])) {
      // A CLAT set whose LAT set the theater lacks (-1, or past the last
      // set) has nothing to fall back to: the cell keeps its tile and set.
      const std::int32_t lat = tileSets.getLAT(sets[i]);
      const std::int32_t latTile = tileSets.getTileNumFromSet(lat, 0);
      if (latTile >= 0) {
        sets[i] = lat;
        tiles[i] = latTile;
      }
    }
  }
  const std::int32_t rampBase = tileSets.getGeneralValue("RampBase");
  const std::int32_t rampSmooth = tileSets.getGeneralValue("RampSmooth");
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto index = static_cast<std::int64_t>(i);
    if (sets[i] >= 0 && tileSets.isLAT(sets[i])) {
      std::int32_t mask = 0;
      for (int d = TopRight; d <= TopLeft; ++d) {
        const auto n = grid.neighbour(index, static_cast<Direction>(d));
        if (n >= 0 && cells[static_cast<std::size_t>(n)].exists &&
            tileSets.canConnectTiles(sets[i], sets[static_cast<std::size_t>(n)]))
          mask |= 1 << d;
      }
      // With only TopRight and BottomLeft connecting, the mask is 1 + 4 = 5 and picks tile 5 of
      // the CLAT set; mask 0 keeps the tile from the first loop.
      if (mask > 0) {
        const std::int32_t tile = tileSets.getTileNumFromSet(tileSets.getCLATSet(sets[i]), mask);
        if (tile >= 0) tiles[i] = tile;
      }
      continue;
    }
    const int ramp = cells[i].rampType;
    if (sets[i] < 0 || sets[i] != rampBase || ramp < 1 || ramp > 4) continue;
    // The sum ends at 0, 1 or 2 for the first, the second or both neighbours flat. For ramp type 2
    // with only BottomLeft flat it is -1 + 2 = 1, which picks tile 3 x 1 + 1 = 4.
    std::int32_t result = -1;
    const auto& pair = kRampNeighbours[static_cast<std::size_t>(ramp - 1)];
    for (std::size_t k = 0; k < 2; ++k) {
      const auto n = grid.neighbour(index, pair[k]);
      if (n >= 0 && cells[static_cast<std::size_t>(n)].exists && cells[static_cast<std::size_t>(n)].rampType == 0)
        result += static_cast<std::int32_t>(k + 1);
    }
    if (result != -1) {
      const std::int32_t tile = tileSets.getTileNumFromSet(rampSmooth, 3 * (ramp - 1) + result);
      if (tile >= 0) tiles[i] = tile;
    }
  }
  return tiles;
}

}  // namespace kestrum::data::theaters
