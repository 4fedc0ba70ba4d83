// Parsing a generated 200 x 200 map with overlays on every land cell: the
// whole parse, and the parts spent decoding base64, the LZO blocks of
// IsoMapPack5 and the LCW blocks of the two overlay sections. The same
// source runs natively and in WebAssembly under Node (run_map_parse_bench.sh
// builds both and prints the ratio); best of several trials, since the
// machine may be busy with other work.
#include <chrono>
#include <cstdio>
#include <string>

#include "data/ini/ini_file.h"
#include "data/maps/map_file.h"
#include "data/maps/packed_section.h"
#include "data/streams/binary_string.h"
#include "gamegen/writers/map_writer.h"

using namespace kestrum::data;

namespace {

template <typename F>
double bestMs(F f, int trials) {
  double best = 1e300;
  for (int i = 0; i < trials; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    if (ms.count() < best) best = ms.count();
  }
  return best;
}

}  // namespace

int main() {
  const std::string text = kestrum::gamegen::writeMapText(
      {.title = "Bench", .width = 200, .height = 200, .players = 8, .fullOverlays = true});
  const IniFile ini = IniFile::fromText(text);
  const std::string tilesText = ini.getSection("IsoMapPack5")->getConcatenatedValues();
  const std::string overlayText = ini.getSection("OverlayPack")->getConcatenatedValues();
  const std::string dataText = ini.getSection("OverlayDataPack")->getConcatenatedValues();
  const auto tiles = base64ToBytes(tilesText);
  const auto overlays = base64ToBytes(overlayText);
  const auto data = base64ToBytes(dataText);
  const std::size_t tileBytes = 11u * 399u * 200u + 4u;
  volatile std::size_t sink = 0;

  const int trials = 15;
  const double parse = bestMs([&] { sink = sink + MapFile::fromString(text).overlays.size(); }, trials);
  const double base64 = bestMs(
      [&] {
        sink =
            sink + base64ToBytes(tilesText).size() + base64ToBytes(overlayText).size() + base64ToBytes(dataText).size();
      },
      trials);
  const double lzo = bestMs([&] { sink = sink + decodePackedBlocks(tiles, PackCodec::Lzo, tileBytes).size(); }, trials);
  const double lcw = bestMs(
      [&] {
        sink = sink + decodePackedBlocks(overlays, PackCodec::Lcw, 512 * 512).size() +
               decodePackedBlocks(data, PackCodec::Lcw, 512 * 512).size();
      },
      trials);
  std::printf("map %zu bytes, %zu overlays\n", text.size(), MapFile::fromString(text).overlays.size());
  std::printf("parse %.2f ms; base64 %.2f ms (%.0f%%), LZO %.2f ms (%.0f%%), LCW %.2f ms (%.0f%%)\n", parse, base64,
              100 * base64 / parse, lzo, 100 * lzo / parse, lcw, 100 * lcw / parse);
  return 0;
}
