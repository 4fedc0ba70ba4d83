/*
 * Translates a raw terrain number into a land type by a linear search in a constant table, where
 * several terrains may share one land type, as Tunnel and Cliff do.
 */
#include "data/theaters/terrain_type.h"

#include <string>

namespace kestrum::data::theaters {
namespace {

struct TerrainLand {
  TerrainType terrain;
  LandType land;
};

constexpr TerrainLand kTerrainLand[] = {
    {TerrainType::Default, LandType::Clear},     {TerrainType::Tunnel, LandType::Cliff},
    {TerrainType::Railroad, LandType::Railroad}, {TerrainType::Rock1, LandType::Rock},
    {TerrainType::Rock2, LandType::Rock},        {TerrainType::Water, LandType::Water},
    {TerrainType::Shore, LandType::Beach},       {TerrainType::Pavement, LandType::Road},
    {TerrainType::Dirt, LandType::Road},         {TerrainType::Clear, LandType::Clear},
    {TerrainType::Rough, LandType::Rough},       {TerrainType::Cliff, LandType::Cliff},
};

}  // namespace

LandType landTypeOfTerrain(int terrainType) {
  // The comparison is made as int, so a number too large for the enum's byte, such as 256, is not
  // cut down to a valid terrain but reaches the throw.
  for (const auto& entry : kTerrainLand)
    if (static_cast<int>(entry.terrain) == terrainType) return entry.land;
  throw std::invalid_argument("Unknown terrain type " + std::to_string(terrainType));
}

}  // namespace kestrum::data::theaters
