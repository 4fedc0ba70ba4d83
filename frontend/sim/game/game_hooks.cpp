#include "sim/game/game_hooks.h"

#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/map/technos_by_tile.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occlusion.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/techno.h"

namespace kestrum::sim::hooks {

namespace {
bool occupiesCells(const GameObject& object) { return !object.isProjectile() && !object.isDebris(); }
}  // namespace

void placeOnMap(Game& game, GameObject& object) {
  GameMap& map = game.map();
  if (object.isTechno()) map.technosByTile().add(static_cast<Techno&>(object));
  if (occupiesCells(object) && object.position.tile)
    map.tileOccupation().occupyTileRange(*object.position.tile, object);
  if (object.art.canHideThings) map.tileOcclusion().addOccluder(object);
}

void removeFromMap(Game& game, GameObject& object) {
  GameMap& map = game.map();
  if (occupiesCells(object) && object.position.tile)
    map.tileOccupation().unoccupyTileRange(*object.position.tile, object);
  if (object.art.canHideThings) map.tileOcclusion().removeOccluder(object);
  if (object.isTechno()) map.technosByTile().remove(static_cast<Techno&>(object));
}

void refreshPassability(Game& game, GameObject& object) {
  if (!object.position.tile) return;
  auto cells = game.map().tileOccupation().calculateTilesForGameObject(*object.position.tile, object);
  game.map().terrain().invalidateTiles(cells);
}

void computeAllPassabilityGraphs(Game& game) { game.map().terrain().computeAllPassabilityGraphs(); }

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

void setHealthPercent(GameObject& object, double percent) {
  if (auto* health = object.traits.find<HealthTrait>()) health->setHealth(percent);
}

// The local selection joins here as it is built.
void clearFromSelection(Game&, GameObject&) {}
LimboData selectionStateOf(Game&, GameObject&) { return {}; }
void restoreSelection(Game&, GameObject&, const LimboData&, bool) {}
void dropInvisibleSelection(Game&) {}

}  // namespace kestrum::sim::hooks
