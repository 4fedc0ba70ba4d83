/*
 * Brings bridges down and puts them back up, keeping the units on and under them consistent with
 * the deck. Each function first asks the map's Bridges for the pieces concerned and copies the
 * pointers it needs, and only then changes the world through Game. Destroying or spawning an
 * overlay alters the map those answers came from, so gathering has to stay ahead of the changes. A
 * unit's link to a deck is its onBridge flag and its zone, which are written together whenever a
 * unit moves between deck and ground.
 */
#include "sim/game/bridge_destruction.h"

#include <string>
#include <vector>

#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/map/bridges.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

// A paratrooper passes whatever the land is. Any other unit needs a speed modifier above 0 for its
// speed type, so a modifier of exactly 0 counts as land it cannot stand on.
bool canStandBelow(const Game& game, const Unit& unit, const Tile& tile) {
  if (unit.isInfantry() && static_cast<const Infantry&>(unit).stance == StanceType::Paradrop) return true;
  return game.rules().getLandRules(tile.landType).getSpeedModifier(unit.technoRules().speedType) > 0;
}

}  // namespace

void destroyBridgePiece(Game& game, Overlay& overlay, const AttackerInfo* attacker) {
  Bridges& bridges = game.map().bridges();
  if (!overlay.position.tile) return;
  const BridgePiece* piece = bridges.getPieceAtTile(*overlay.position.tile);
  if (!piece || piece->object != &overlay) return;

  // Read now, because the piece is about to be taken off the map by destroyObject.
  const bool low = !piece->isHigh();
  std::vector<BridgePiece*> falling = {const_cast<BridgePiece*>(piece)};
  for (BridgePiece* p : bridges.findDominoPieces(*piece)) falling.push_back(p);
  // The riders are looked up while the deck still exists; after the first destroyObject the map no
  // longer holds the whole set of pieces.
  const std::vector<Unit*> riders = bridges.getUnitsOnDeck(falling);
  std::vector<Overlay*> objects;
  for (const BridgePiece* p : falling) objects.push_back(p->object);

  for (Overlay* o : objects) game.destroyObject(*o, attacker);
  for (Unit* unit : riders) {
    // Destroying a piece or an earlier rider notifies traits and handlers, which may already have
    // destroyed this unit.
    if (unit->isDestroyed || !unit->position.tile) continue;
    const Tile& below = *unit->position.tile;
    if (low && canStandBelow(game, *unit, below)) {
      unit->onBridge = false;
      unit->zone = getTileZone(below, true);
    } else {
      game.destroyObject(*unit, attacker);
    }
  }
}

void repairBridge(Game& game, const BridgeSpec& spec, const std::function<void(Unit&)>& moveAway) {
  Bridges& bridges = game.map().bridges();
  const auto& rules = game.rules();
  for (const auto& planned : bridges.planRepair(spec)) {
    if (!rules.hasOverlayId(planned.overlayId)) continue;
    const std::string& name = rules.getOverlayName(planned.overlayId);
    if (!rules.hasObject(name, ObjectType::Overlay)) continue;
    // The units there before the piece comes.
    std::vector<Unit*> units;
    // Units already on a deck and units in the air are left out, since a new piece does not change
    // what they rest on.
    for (GameObject* object : game.map().getObjectsOnTile(*planned.tile))
      if (object->isUnit() && !static_cast<Unit*>(object)->onBridge &&
          static_cast<Unit*>(object)->zone != ZoneType::Air)
        units.push_back(static_cast<Unit*>(object));
    GameObject& object = game.createObject(ObjectType::Overlay, name);
    if (object.isOverlay()) static_cast<Overlay&>(object).value = 0;
    object.position.setTileElevation(planned.elevation);
    game.spawnObject(object, *planned.tile);
    for (Unit* unit : units) {
      if (spec.isHigh) {
        if (unit->technoRules().tooBigToFitUnderBridge && moveAway) moveAway(*unit);
        continue;
      }
      // The deck's own land type decides when the tile has one; otherwise the tile's ordinary land
      // type stands in for it.
      const auto deck = planned.tile->onBridgeLandType.value_or(planned.tile->landType);
      if (game.rules().getLandRules(deck).getSpeedModifier(unit->technoRules().speedType) > 0) {
        unit->onBridge = true;
        unit->zone = getTileZone(*planned.tile, false);
      } else {
        // No attacker is passed, so the owner's loss is counted but no player gets a kill or
        // score.
        game.destroyObject(*unit);
      }
    }
  }
  // The spec is assigned after the loop so that the newly spawned pieces are covered too.
  bridges.assignSpec(spec);
  game.events.dispatch(GameEvent(GameEventType::BridgeRepair));
}

void demolishBridge(Game& game, const BridgeSpec& spec, const AttackerInfo* attacker) {
  std::vector<Overlay*> pieces;
  for (const BridgePiece* piece : game.map().bridges().findBridgePieces(spec)) pieces.push_back(piece->object);
  for (Overlay* piece : pieces) {
    // Set before destroyObject, so that everything notified of the destruction can read how the
    // piece died.
    piece->deathType = DeathType::Demolish;
    game.destroyObject(*piece, attacker);
  }
}

}  // namespace kestrum::sim
