#include "sim/game/game_hooks.h"

#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/objects/techno.h"

namespace kestrum::sim::hooks {

// The map's occupation, technos-by-tile index, occlusion and passability
// graphs join here as they are built; until then an object's cells are its
// position alone.
void placeOnMap(Game&, GameObject&) {}
void removeFromMap(Game&, GameObject&) {}
void refreshPassability(Game&, GameObject&) {}
void computeAllPassabilityGraphs(Game&) {}

bool canPlaceStartingUnit(Game& game, Tile& tile, const data::TechnoRules& type) {
  if (!game.map().isWithinBounds(tile)) return false;
  if (!(game.rules().getLandRules(tile.landType).getSpeedModifier(type.speedType) > 0)) return false;
  for (GameObject* object : game.map().getGroundObjectsOnTile(tile)) {
    if (object->isSmudge()) continue;
    if (object->isOverlay() && static_cast<const data::OverlayRules&>(object->rules).tiberium) continue;
    return false;
  }
  return true;
}

void setHealthPercent(GameObject&, double) {}

// The local selection joins here as it is built.
void clearFromSelection(Game&, GameObject&) {}
LimboData selectionStateOf(Game&, GameObject&) { return {}; }
void restoreSelection(Game&, GameObject&, const LimboData&, bool) {}
void dropInvisibleSelection(Game&) {}

}  // namespace kestrum::sim::hooks
