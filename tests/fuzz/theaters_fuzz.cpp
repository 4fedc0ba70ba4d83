// libFuzzer target for the theater readers: arbitrary bytes read as a TMP
// tile template (every cell looked up, the template drawn with a palette
// read from the same bytes) and as a theater INI (the tile-set catalogue
// with its queries, and smoothing over a small grid of its tiles).
// Built and run by run-theaters-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "base/log.h"
#include "data/images/palette.h"
#include "data/ini/ini_file.h"
#include "data/theaters/terrain_smoothing.h"
#include "data/theaters/tile_sets.h"
#include "data/theaters/tmp_file.h"
#include "data/theaters/tmp_rgba.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;
using namespace kestrum::data::theaters;

void quiet(LogLevel, std::string_view) {}

void readTemplate(std::span<const std::uint8_t> bytes) {
  const TmpFile tmp(bytes, "fuzz.tem");
  for (int y = 0; y < tmp.height() && y < 64; ++y)
    for (int x = 0; x < tmp.width() && x < 64; ++x) (void)tmp.getTile(x, y);
  try {
    (void)templateToRgba(tmp, images::Palette::fromBytes(bytes));
  } catch (const std::runtime_error&) {  // too large to draw
  }
}

void readTheaterIni(std::span<const std::uint8_t> bytes) {
  const IniFile ini = IniFile::fromBytes(bytes);
  (void)TileSets::readMaxTileNum(ini);
  try {
    const TileSets sets(ini);
    const std::int32_t tiles = sets.numTiles();
    for (std::int32_t t = -1; t <= tiles && t < 256; ++t) {
      (void)sets.isCliffTile(t);
      (void)sets.isHighBridgeBoundaryTile(t);
      (void)sets.isHighBridgeMiddleTile(t);
      if (const auto head = sets.getHighBridgeHeadType(t)) {
        try {
          (void)TileSets::getOppositeHighBridgeHeadType(*head);
        } catch (const TileSetsError&) {}
      }
    }
    std::vector<SmoothingCell> cells(16);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::uint8_t b = i < bytes.size() ? bytes[i] : 0;
      cells[i] = {tiles > 0 ? b % (tiles + 1) : b, 0, static_cast<std::uint8_t>(b % 6)};
    }
    (void)smoothTerrain(sets, cells, 4, 4);
  } catch (const TileSetsError&) {  // no [General]
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setLogSink(&quiet);
  const std::span<const std::uint8_t> bytes(data, size);
  readTemplate(bytes);
  readTheaterIni(bytes);
  return 0;
}
