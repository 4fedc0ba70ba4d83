#include "sim/game/bridge_destruction.h"

#include <vector>

#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/map/bridges.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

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

  const bool low = !piece->isHigh();
  std::vector<BridgePiece*> falling = {const_cast<BridgePiece*>(piece)};
  for (BridgePiece* p : bridges.findDominoPieces(*piece)) falling.push_back(p);
  const std::vector<Unit*> riders = bridges.getUnitsOnDeck(falling);
  std::vector<Overlay*> objects;
  for (const BridgePiece* p : falling) objects.push_back(p->object);

  for (Overlay* o : objects) game.destroyObject(*o, attacker);
  for (Unit* unit : riders) {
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

}  // namespace kestrum::sim
