/*
 * Sorts land types into water and ground zones, preferring a bridge's land type unless the ground
 * level is asked for.
 */
#include "sim/map/tile.h"

namespace kestrum::sim {

ZoneType getZoneType(LandType landType) {
  return landType == LandType::Water || landType == LandType::Beach ? ZoneType::Water : ZoneType::Ground;
}

ZoneType getTileZone(const Tile& tile, bool groundLevel) {
  if (!groundLevel && tile.onBridgeLandType) return getZoneType(*tile.onBridgeLandType);
  return getZoneType(tile.landType);
}

}  // namespace kestrum::sim
