/*
 * Builds a Target from an object or a bare cell. The object is examined first, and a tile passed
 * along with it is ignored.
 */
#include "sim/objects/target.h"

#include <stdexcept>

#include "sim/map/tile.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

Target createTarget(GameObject* obj, Tile* tile, BridgeMode bridgeMode, const BridgeOnTile& bridgeOnTile) {
  Target target;
  target.bridgeMode = bridgeMode;
  if (obj) {
    if (obj->isOverlay()) {
      const auto& overlay = static_cast<const Overlay&>(*obj);
      if (overlay.isBridge()) {
        target.tile = obj->position.tile;
        target.bridge = obj;
        target.bridgeMode = BridgeMode::Bridge;
        return target;
      }
      if (overlay.isTiberium()) {
        target.tile = obj->position.tile;
        // `obj` stays null, so the ore overlay itself is not part of the target.
        target.isOre = true;
        return target;
      }
    }
    target.obj = obj;
    target.tile = obj->isBuilding() ? static_cast<const Building&>(*obj).centerTile : obj->position.tile;
    // A building without a centre tile falls back to its position's tile.
    if (!target.tile) target.tile = obj->position.tile;
    return target;
  }
  if (!tile) throw std::invalid_argument("A target needs an object or a tile");
  target.tile = tile;
  target.isOre = tile->landType == LandType::Tiberium;
  // Auto stays Auto even when a bridge is found; an empty lookup leaves `bridge` null.
  if (bridgeMode != BridgeMode::Ground && bridgeOnTile) target.bridge = bridgeOnTile(*tile);
  return target;
}

}  // namespace kestrum::sim
