// libFuzzer target for the whole map parser: the INI text, base64, the LZO
// and LCW blocks, objects, overlays, tags and triggers. The first byte picks
// how the rest is used:
//   0   the bytes are a map file
//   1   the bytes are the decoded IsoMapPack5 of a small map (LZO blocks)
//   2   the bytes are the decoded OverlayPack of a small map (LCW blocks)
//   3   the bytes are one LCW block decoded into a small buffer
// so that the block decoders are reached without the fuzzer first having to
// find valid base64 and INI around them. Also reads the title and preview.
// Built and run by run-map-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "data/ini/game_modes.h"
#include "data/maps/lcw.h"
#include "data/maps/map_dump.h"
#include "data/maps/map_file.h"
#include "data/maps/map_list.h"
#include "data/streams/binary_string.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

std::string packed(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::string text = bytesToBase64(bytes);
  std::string out = "[" + std::string(name) + "]\n";
  for (std::size_t pos = 0, key = 1; pos < text.size(); pos += 70, ++key)
    out += std::to_string(key) + "=" + text.substr(pos, 70) + "\n";
  return out;
}

void parseMap(std::string_view text) {
  try {
    const MapFile map = MapFile::fromString(text);
    (void)mapTilesText(map);
    (void)mapOverlaysText(map);
    (void)map.decodePreviewImage();
    (void)map.getHomeLocation();
    (void)map.getHomeLocation(true);
  } catch (const MapFormatError&) {}
  try {
    (void)readMapManifest("fuzz.map", text, GameModes{});
  } catch (const MapListError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (setLogSink([](LogLevel, std::string_view) {}), true);
  (void)quiet;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view restText(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (data[0] % 4) {
    case 0:
      parseMap(restText);
      break;
    case 1:
      parseMap("[Map]\nSize=0,0,6,5\nTheater=SNOW\n" + packed("IsoMapPack5", rest));
      break;
    case 2:
      parseMap("[Map]\nSize=0,0,6,5\nTheater=URBAN\n[IsoMapPack5]\n" + packed("OverlayPack", rest) +
               packed("OverlayDataPack", rest));
      break;
    default: {
      std::vector<std::uint8_t> out(rest.empty() ? 0 : rest[0] * 8u);
      try {
        decodeLcwBlock(rest, out);
      } catch (const MapFormatError&) {}
    }
  }
  return 0;
}
