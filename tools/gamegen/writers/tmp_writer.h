#pragma once
// Writer of TMP tile templates, for the synthetic theaters and for tests that
// read back what was written: the 16-byte header, the cell offset table (0
// for a left-out cell), then per cell the 52-byte record, the diamond's
// pixels, its Z data (flag 2), the extra image (flag 1) and, with both, the
// extra image's Z data.
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrum::gamegen {

struct TmpWriterCell {
  bool present = true;  // false: offset 0 in the cell table
  std::int32_t x = 0, y = 0;
  std::int32_t extraX = 0, extraY = 0, extraWidth = 0, extraHeight = 0;
  std::uint8_t height = 0, terrainType = 0, rampType = 0;
  std::uint8_t radarLeft[3] = {0, 0, 0};
  std::uint8_t radarRight[3] = {0, 0, 0};
  bool damaged = false;                  // flag 4
  std::vector<std::uint8_t> tileData;    // block width x block height / 2 bytes
  std::vector<std::uint8_t> zData;       // empty: no flag 2
  std::vector<std::uint8_t> extraData;   // empty: no flag 1
  std::vector<std::uint8_t> extraZData;  // written after the extra image with Z data
  // Overrides the data block size the writer computes.
  std::optional<std::int32_t> dataBlockSize;
};

struct TmpWriterTemplate {
  std::int32_t width = 1, height = 1;
  std::int32_t blockWidth = 60, blockHeight = 30;
  std::vector<TmpWriterCell> cells;  // width x height, row by row
};

std::vector<std::uint8_t> writeTmp(const TmpWriterTemplate& tmp);

// A flat diamond cell of the generator's drawing: `fill` inside with a
// one-pixel rim of `rim`; the radar colours follow the fill.
TmpWriterCell makeDiamondCell(int blockWidth, int blockHeight, std::uint8_t fill, std::uint8_t rim);

}  // namespace kestrum::gamegen
