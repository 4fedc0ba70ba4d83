#pragma once
// Maps of the synthetic game, drawn on the synthetic temperate theater's
// tile numbers (theater_assets.h; docs/maps.md lists the ones used):
//    0 clear   18-21 rough ground   22-25 ramps   38-41 cliffs (2 x 2)
//    42-43 water   44-47 shore (2 x 2)   51, 52, 55 high bridge pieces
// and on the generated rules' types (overlays 0 KORE01, 1 KORE02, 2 KWALL,
// 3 KCRATE, 4 KBRIDGE1 low bridge, 5 KBRIDGE2 high bridge).
//
// A MapSpec describes a map; writeMapText turns it into the text of a map
// file with IsoMapPack5 (LZO1X blocks through the LZO library), OverlayPack
// and OverlayDataPack (LCW blocks) and PreviewPack. Everything is
// deterministic: the same spec gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::gamegen {

struct MapSpec {
  std::string title;
  int width = 40, height = 30;
  int players = 2;            // waypoints 0 .. players - 1
  bool campaign = false;      // houses, a player and a next scenario instead of start locations
  bool fullOverlays = false;  // ore on every land cell (for benchmarks)
  std::string theater = "TEMPERATE";
  int iniFormat = 4;
  std::string gameModes = "standard";
};

std::string writeMapText(const MapSpec& spec);

struct GeneratedMap {
  std::string fileName;
  MapSpec spec;
};

// The 2-player .map, the 4-player .mpr and the campaign-style map.
std::vector<GeneratedMap> generatedMaps();
// The mission package listing the multiplayer maps.
std::string generatedMissionsPkt();

// "[Name]" body lines of a packed section: base64 in lines of 70 characters
// keyed 1, 2, ...
std::string packedSectionText(std::string_view name, const std::vector<std::uint8_t>& blocks);
// Blocks of (input size, output size, compressed bytes) over `bytes`, each
// of at most `chunk` output bytes.
std::vector<std::uint8_t> lzoBlocks(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 8192);
std::vector<std::uint8_t> lcwBlocks(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 8192);

}  // namespace kestrum::gamegen
