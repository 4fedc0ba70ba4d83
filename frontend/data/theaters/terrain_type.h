#pragma once
// The terrain type a TMP cell carries, and the land type (the rules' notion
// of what can cross it) each gives. Values missing from the table are not
// terrain the game knows: asking for their land type fails.
#include <cstdint>
#include <stdexcept>

#include "data/rules/rules_enums.h"

namespace kestrum::data::theaters {

enum class TerrainType : std::uint8_t {
  Default = 0,
  Tunnel = 5,
  Railroad = 6,
  Rock1 = 7,
  Rock2 = 8,
  Water = 9,
  Shore = 10,
  Pavement = 11,
  Dirt = 12,
  Clear = 13,
  Rough = 14,
  Cliff = 15,
};

// Throws std::invalid_argument "Unknown terrain type <n>".
LandType landTypeOfTerrain(int terrainType);

}  // namespace kestrum::data::theaters
