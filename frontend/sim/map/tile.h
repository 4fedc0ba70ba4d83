#pragma once
// One cell ("tile") of the battlefield.
#include <cstdint>
#include <optional>
#include <string>

#include "data/rules/rules_enums.h"
#include "data/theaters/terrain_type.h"

namespace kestrum::sim {

using data::LandType;
using data::theaters::TerrainType;

// Ground ("Ground"), air and water zones of a cell or of a unit.
enum class ZoneType : std::int8_t { Ground = 0, Air = 1, Water = 2 };

// Water and Beach are water; every other land type is ground.
ZoneType getZoneType(LandType landType);

// The land type of a terrain type is data::theaters::landTypeOfTerrain.

class Tile;
// The zone of a cell: with groundLevel, of its own land type; otherwise of
// the land type on the bridge that stands on it, if any. Callers that know
// an object's bridge level pass groundLevel exactly when it is not on a bridge.
ZoneType getTileZone(const Tile& tile, bool groundLevel = false);

class Tile {
 public:
  std::int32_t rx = 0, ry = 0;  // map coordinates
  std::int32_t dx = 0, dy = 0;  // display coordinates
  std::int32_t z = 0;           // height level
  std::int32_t tileNum = 0, subTile = 0;
  TerrainType terrainType{};
  LandType landType = LandType::Clear;
  std::optional<LandType> onBridgeLandType;
  std::uint8_t rampType = 0;  // 0 flat, 1..20 slopes
  std::string id;             // "rx_ry"
  bool occluded = false;
  std::optional<std::string> tag;  // the map's cell tag
  bool placeholder = false;        // a detached cell just off the map

  // Index into the map-coordinate array (rx + ry * width); -1 for placeholders.
  std::int32_t index = -1;
};

}  // namespace kestrum::sim
