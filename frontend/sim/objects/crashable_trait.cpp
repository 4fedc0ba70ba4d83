/*
 * Brings a crashing unit down a fixed step per tick until it meets the ground or a bridge deck, or
 * leaves the map, and then destroys it. The tick announces the crash once, moves the unit, checks
 * the bounds and only then compares heights. The announcement flag is the trait's one piece of
 * saved state, shared by hash, capture and restore through a single table.
 */
#include "sim/objects/crashable_trait.h"

#include <array>
#include <stdexcept>
#include <string>

#include "data/rules/techno_rules.h"
#include "sim/game/game.h"
#include "sim/game/game_events.h"
#include "sim/map/bridge_overlay_ids.h"
#include "sim/map/coords.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

using data::LocomotorType;

std::string_view locomotorName(LocomotorType type) {
  switch (type) {
    case LocomotorType::Unsupported:
      return "Unsupported";
    case LocomotorType::Statue:
      return "Statue";
    case LocomotorType::Aircraft:
      return "Aircraft";
    case LocomotorType::Chrono:
      return "Chrono";
    case LocomotorType::Hover:
      return "Hover";
    case LocomotorType::Infantry:
      return "Infantry";
    case LocomotorType::Jumpjet:
      return "Jumpjet";
    case LocomotorType::Missile:
      return "Missile";
    case LocomotorType::Ship:
      return "Ship";
    case LocomotorType::Vehicle:
      return "Vehicle";
    case LocomotorType::Tunnel:
      return "Tunnel";
    case LocomotorType::DropPod:
      return "DropPod";
    case LocomotorType::Mech:
      return "Mech";
    case LocomotorType::Levitate:
      return "Levitate";
  }
  // Reached only by a value that matches no enumerator, such as one cast from a number.
  return "Unsupported";
}

const StateTable<CrashableTrait>& CrashableTrait::stateTable() {
  using Field = StateField<CrashableTrait>;
  // A member must be listed here to be hashed, captured and restored.
  static const std::array<Field, 1> fields = {
      Field::flag("crashingAnnounced", &CrashableTrait::crashingAnnounced_),
  };
  static const StateTable<CrashableTrait> table{kHashName, "crashable trait", kStateVersion, fields};
  return table;
}

double CrashableTrait::crashStep() const { return self_.technoRules().jumpjetCrash; }

void CrashableTrait::onTick(Game& game) {
  if (!self_.isCrashing || !self_.isSpawned) return;
  const LocomotorType locomotor = self_.technoRules().locomotorType;
  if (locomotor != LocomotorType::Jumpjet && locomotor != LocomotorType::Aircraft) {
    throw std::logic_error("Crashing logic not implemented for locomotor " + std::string(locomotorName(locomotor)));
  }
  // The flag is set before the dispatch, so a handler that reads it already sees the crash as
  // announced.
  if (!crashingAnnounced_) {
    crashingAnnounced_ = true;
    game.events.dispatch(ObjectEvent(GameEventType::ObjectCrashing, self_));
  }

  ObjectPosition& position = self_.position;
  position.moveByLeptons3({0, -crashStep(), 0}, true);
  // Tested before the tile is dereferenced, and it ends the tick because the unit is already
  // destroyed.
  if (!game.map().isWithinHardBounds(position.worldPosition)) {
    game.destroyObject(self_);
    return;
  }
  const Tile& tile = *position.tile;
  // Dividing by 256 turns the offset into a fraction of a tile: 128 becomes 0.5. A placeholder
  // tile uses its own level instead.
  double groundLevels = tile.placeholder ? tile.z
                                         : game.map().tiles().getHeightAt(tile, position.getTileOffset().x / 256,
                                                                          position.getTileOffset().y / 256);
  // The deck height replaces the terrain height; if no bridge overlay is found, the terrain height
  // stands.
  if (self_.onBridge && !tile.placeholder) {
    if (const Overlay* bridge = game.map().tileOccupation().getBridgeOnTile(tile)) {
      groundLevels = tile.z + bridgeDeckElevation(bridge->overlayId);
    }
  }
  const double ground = Coords::tileHeightToWorld(groundLevels);
  // A step can end below the surface, so the height is set back to it before the unit is
  // destroyed.
  if (position.worldPosition.y > ground) return;
  position.setAbsoluteWorldHeight(ground);
  game.destroyObject(self_);
}

}  // namespace kestrum::sim
