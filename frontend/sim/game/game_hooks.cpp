/*
 * Keeps the map's indexes and the local selection in step with objects that come and go. Placing
 * and removing are a pair: what placeOnMap registers, removeFromMap takes out again, so the
 * object's tile has to be still set and unchanged at removal. The selection functions do nothing
 * when the game has no unit selection.
 */
#include "sim/game/game_hooks.h"

#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/map/bridge_overlay_ids.h"
#include "sim/map/bridges.h"
#include "sim/map/technos_by_tile.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occlusion.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/selection/unit_selection.h"
#include "sim/objects/techno.h"

namespace kestrum::sim::hooks {

namespace {
// Projectiles and debris are left out of the tile occupation, both when placed and when removed.
bool occupiesCells(const GameObject& object) { return !object.isProjectile() && !object.isDebris(); }

// A bridge overlay on a cell of the map is a bridge piece while it is there.
Overlay* bridgePiece(GameObject& object) {
  // The type test comes before the cast, and a missing or placeholder tile means there is no
  // bridge to update.
  if (!object.isOverlay() || !object.position.tile || object.position.tile->placeholder) return nullptr;
  auto& overlay = static_cast<Overlay&>(object);
  return isBridgeOverlay(overlay.overlayId) ? &overlay : nullptr;
}
}  // namespace

void placeOnMap(Game& game, GameObject& object) {
  GameMap& map = game.map();
  if (Overlay* piece = bridgePiece(object)) map.bridges().addPiece(*piece);
  if (object.isTechno()) map.technosByTile().add(static_cast<Techno&>(object));
  if (occupiesCells(object) && object.position.tile)
    map.tileOccupation().occupyTileRange(*object.position.tile, object);
  if (object.art.canHideThings) map.tileOcclusion().addOccluder(object);
}

// Undoes the steps of placeOnMap, with the bridge piece last.
void removeFromMap(Game& game, GameObject& object) {
  GameMap& map = game.map();
  if (occupiesCells(object) && object.position.tile)
    map.tileOccupation().unoccupyTileRange(*object.position.tile, object);
  if (object.art.canHideThings) map.tileOcclusion().removeOccluder(object);
  if (object.isTechno()) map.technosByTile().remove(static_cast<Techno&>(object));
  if (Overlay* piece = bridgePiece(object)) {
    const BridgePiece* current = map.bridges().getPieceAtTile(*piece->position.tile);
    // Another overlay may hold this tile as its bridge piece by now; only the piece that belongs
    // to this object is removed.
    if (current && current->object == piece) map.bridges().removePiece(*piece);
  }
}

void refreshPassability(Game& game, GameObject& object) {
  // An object without a tile covers no cells, so there is nothing to invalidate.
  if (!object.position.tile) return;
  auto cells = game.map().tileOccupation().calculateTilesForGameObject(*object.position.tile, object);
  game.map().terrain().invalidateTiles(cells);
}

void computeAllPassabilityGraphs(Game& game) { game.map().terrain().computeAllPassabilityGraphs(); }

bool canPlaceStartingUnit(Game& game, Tile& tile, const data::TechnoRules& type) {
  // In bounds, passable for the mover and no blocker on it (the terrain's
  // question), and no other object but smudges and ore.
  const bool infantry = type.type == ObjectType::Infantry;
  // A speed of 0 means the mover cannot enter the tile.
  if (!(game.map().terrain().getPassableSpeed(tile, type.speedType, infantry, false) > 0)) return false;
  for (GameObject* object : game.map().getGroundObjectsOnTile(tile)) {
    if (object->isSmudge()) continue;
    // The rules may be read as OverlayRules only once the object is known to be an overlay.
    if (object->isOverlay() && static_cast<const data::OverlayRules&>(object->rules).tiberium) continue;
    return false;
  }
  return true;
}

void setHealthPercent(GameObject& object, double percent) {
  // An object without a health trait is left alone.
  if (auto* health = object.traits.find<HealthTrait>()) health->setHealth(percent);
}

// The local selection and its control groups.
void clearFromSelection(Game& game, GameObject& object) {
  if (game.hasUnitSelection()) game.unitSelection().cleanupUnit(object);
}

// Reads the selected flag and the group first and only then takes the object out of the selection,
// so the returned data describes the state before removal. Without a unit selection the data keeps
// its defaults.
LimboData selectionStateOf(Game& game, GameObject& object) {
  LimboData data;
  if (!game.hasUnitSelection()) return data;
  UnitSelection& selection = game.unitSelection();
  data.selected = selection.isSelected(object);
  data.controlGroup = selection.getGroupOf(object);
  selection.removeFromSelection({&object});
  return data;
}

void restoreSelection(Game& game, GameObject& object, const LimboData& limboData, bool noSelect) {
  if (!game.hasUnitSelection()) return;
  UnitSelection& selection = game.unitSelection();
  // noSelect holds back the selection alone; a remembered control group is restored either way.
  if (limboData.selected && !noSelect) selection.addToSelection(object);
  if (limboData.controlGroup) selection.addUnitsToGroup(*limboData.controlGroup, {&object}, false);
}

// Needs the local player's shroud, which is not built: nothing is deselected.
void dropInvisibleSelection(Game&) {}

}  // namespace kestrum::sim::hooks
