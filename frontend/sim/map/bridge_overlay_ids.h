#pragma once
// Which overlay ids (the rules' overlay registry ids) are bridges.
//
//   low wooden bridge    74..99     high concrete bridge  24..25
//   low concrete bridge  205..230   high wooden bridge    237..238
//   bridge placeholders  100, 101, 231, 232
//
// Within a low-bridge range, offsets 0..8 and 18..21 run along the x axis
// and 18..25 are heads (20..23 start heads); the first id of a high range
// runs along x.
namespace kestrum::sim {

constexpr bool isLowBridgeOverlay(int id) { return (id >= 74 && id <= 99) || (id >= 205 && id <= 230); }
constexpr bool isHighBridgeOverlay(int id) { return (id >= 24 && id <= 25) || (id >= 237 && id <= 238); }
constexpr bool isBridgeOverlay(int id) { return isLowBridgeOverlay(id) || isHighBridgeOverlay(id); }
constexpr bool isBridgePlaceholderOverlay(int id) { return id == 100 || id == 101 || id == 231 || id == 232; }

// Height levels of a bridge deck above its cell.
constexpr int bridgeDeckElevation(int id) { return isHighBridgeOverlay(id) ? 4 : 0; }

}  // namespace kestrum::sim
