/*
 * Answers what orders ask about a match and carries out their effects, mostly by passing them on
 * to the Game behind game_. That reference is its only state, so the Game must outlive it.
 * Placement and exit checks look at map cells and share one rule for which ground objects do not
 * block. Damage runs from detonateWarhead through destroy into the Game, while morph swaps one
 * object for another in a fixed order of steps. The restore context resolves saved ids and cells
 * against the same Game.
 */
#include "sim/objects/orders/game_order_world.h"

#include <algorithm>

#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/game/attacker_info.h"
#include "sim/game/game.h"
#include "sim/map/coords.h"
#include "sim/map/tile_collection.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/selection/unit_selection.h"
#include "sim/objects/tasks/task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::sim {

const data::Rules& GameOrderWorld::rules() const { return game_.rules(); }
EventBus& GameOrderWorld::events() { return game_.events; }
bool GameOrderWorld::multiEngineer() const { return game_.gameOpts.multiEngineer; }

bool GameOrderWorld::areFriendly(const Player* a, const Player* b) const { return a && b && game_.areFriendly(*a, *b); }

bool GameOrderWorld::isShrouded(const Player& player, const Tile& tile) const {
  (void)player;
  (void)tile;
  return false;
}

bool GameOrderWorld::isWithinBounds(const Tile& tile) const { return game_.map().isWithinBounds(tile); }

std::optional<WeaponChoice> GameOrderWorld::selectWeapon(const Techno& attacker, const Target& target,
                                                         bool forced) const {
  const Techno* victim = target.obj && target.obj->isTechno() ? static_cast<const Techno*>(target.obj) : nullptr;
  if (!forced && victim && areFriendly(attacker.owner, victim->owner)) return std::nullopt;
  const auto& r = attacker.technoRules();
  if (!r.primary.empty()) return WeaponChoice{0, r.primary, false};
  if (!r.secondary.empty()) return WeaponChoice{1, r.secondary, false};
  return std::nullopt;
}

namespace {

bool isBuildableLand(LandType land) {
  return land == LandType::Clear || land == LandType::Road || land == LandType::Rough;
}

// Smudges and tiberium overlays do not block a cell. The cast to OverlayRules is only valid
// because isOverlay is tested first.
bool isPassiveGroundObject(const GameObject& object) {
  return object.isSmudge() || (object.isOverlay() && static_cast<const data::OverlayRules&>(object.rules).tiberium);
}

// Clockwise from north, as the map's neighbour directions.
constexpr Direction kClockwise[] = {Direction::Top,    Direction::TopRight,   Direction::Right, Direction::BottomRight,
                                    Direction::Bottom, Direction::BottomLeft, Direction::Left,  Direction::TopLeft};

}  // namespace

bool GameOrderWorld::canPlaceBuilding(const data::TechnoRules& building, const Player& owner, const Tile& tile,
                                      const GameObject* ignored) const {
  (void)owner;
  // The given tile is the corner with the lowest coordinates: a foundation 3 wide and 2 high at
  // 10,20 checks rx 10 to 12 and ry 20 to 21. One failing cell rejects the whole site.
  const FoundationSize foundation = game_.art().getObject(building.name, ObjectType::Building).foundation;
  const TileCollection& tiles = game_.map().tiles();
  for (int dy = 0; dy < foundation.height; ++dy) {
    for (int dx = 0; dx < foundation.width; ++dx) {
      Tile* cell = tiles.getByMapCoords(tile.rx + dx, tile.ry + dy);
      if (!cell || !game_.map().isWithinBounds(*cell) || !isBuildableLand(cell->landType)) return false;
      for (GameObject* object : game_.map().getGroundObjectsOnTile(*cell)) {
        if (object != ignored && !isPassiveGroundObject(*object)) return false;
      }
    }
  }
  return true;
}

OrderWorld::Health GameOrderWorld::healthOf(const GameObject& object) const {
  if (const auto* health = object.traits.find<HealthTrait>()) return {health->hitPoints(), health->maxHitPoints()};
  return {};
}

bool GameOrderWorld::hasDetonatableBomb(const GameObject&, const Player&) const { return false; }
bool GameOrderWorld::canRepairBridgeAt(const GameObject&) const { return false; }
void GameOrderWorld::makePrimaryFactory(GameObject&) {}

std::unique_ptr<Task> GameOrderWorld::createDeferredTask(DeferredTask, Techno&, const std::optional<Target>&,
                                                         const WeaponChoice*) {
  return nullptr;
}

std::unique_ptr<Task> GameOrderWorld::createMoveTask(Unit&, const Target&, const MoveOptions&) { return nullptr; }

bool GameOrderWorld::canMove(const Unit& unit) const { return unit.technoRules().speed > 0; }

// Compares addresses, so the tile has to come from the map the unit stands on; an equal copy would
// not match.
bool GameOrderWorld::isAtCell(const Unit& unit, const Tile& tile) const { return unit.position.tile == &tile; }

// Land is passable when the modifier for the unit's speed type is above zero; how large it is
// plays no part.
bool GameOrderWorld::canStandOn(const Techno& unit, const Tile& tile) const {
  return game_.rules().getLandRules(tile.landType).getSpeedModifier(unit.technoRules().speedType) > 0;
}

Tile* GameOrderWorld::exitCell(const Techno& transport, const Techno& passenger, const Tile& from,
                               int direction) const {
  (void)transport;
  // The double modulo keeps the index within 0 to 7 for negative directions too: -1 gives 7,
  // TopLeft, and 9 gives 1, TopRight.
  Tile* cell = game_.map().tiles().getNeighbourTile(from, kClockwise[((direction % 8) + 8) % 8]);
  if (!cell || !game_.map().isWithinBounds(*cell)) return nullptr;
  const auto& land = game_.rules().getLandRules(cell->landType);
  if (!(land.getSpeedModifier(passenger.technoRules().speedType) > 0)) return nullptr;
  for (GameObject* object : game_.map().getGroundObjectsOnTile(*cell)) {
    if (!isPassiveGroundObject(*object)) return nullptr;
  }
  return cell;
}

void GameOrderWorld::limbo(Techno& unit, bool inTransport) {
  LimboData data;
  data.inTransport = inTransport;
  game_.limboObject(unit, data);
}

void GameOrderWorld::unlimbo(Techno& unit, Tile& tile) { game_.unlimboObject(unit, tile); }

void GameOrderWorld::removeFromMap(Techno& unit) {
  if (unit.isSpawned) game_.unspawnObject(unit);
}

// The death type is written before destroyObject, so it is already in place while the destruction
// runs. The attacker info lives on this stack frame, so the pointer to it must not be kept past
// the call.
void GameOrderWorld::destroy(GameObject& object, Techno* attacker, int deathType) {
  object.deathType = static_cast<DeathType>(deathType);
  AttackerInfo info;
  info.obj = attacker;
  info.player = attacker ? attacker->owner : nullptr;
  game_.destroyObject(object, attacker ? &info : nullptr);
}

void GameOrderWorld::changeOwner(GameObject& object, Player& player) { game_.changeObjectOwner(object, player); }

void GameOrderWorld::sell(Techno& unit) { removeFromMap(unit); }

void GameOrderWorld::countBuildingCaptured(Player& player) { player.counters.buildingsCaptured += 1; }

void GameOrderWorld::healFully(GameObject& object) {
  if (auto* health = object.traits.find<HealthTrait>()) health->setHealth(100);
}

void GameOrderWorld::detonateWarhead(const std::string& warhead, double damage, GameObject& target, Techno* attacker) {
  // Until warheads detonate through combat, the damage lands as it is.
  (void)warhead;
  auto* health = target.traits.find<HealthTrait>();
  if (!health) return;
  // Clamps at zero, so 50 damage on 30 hit points leaves 0 and leads on to destroy. An object
  // without a HealthTrait has already returned above.
  health->setHitPoints(std::max(0.0, health->hitPoints() - damage));
  if (health->hitPoints() <= 0) destroy(target, attacker, static_cast<int>(DeathType::Normal));
}

void GameOrderWorld::setC4Charge(GameObject&, Techno&, double) {}
void GameOrderWorld::repairBridge(GameObject&) {}

// Replaces from with a new object for the same owner, or returns null with nothing changed when
// from has no owner. Health, selection and group are read first; then the old object leaves the
// map before the new one enters, so the two never occupy it together.
Techno* GameOrderWorld::morph(Techno& from, const data::TechnoRules& rules, Tile& tile, double direction) {
  if (!from.owner) return nullptr;
  Player& owner = *from.owner;
  // Health carries over as a percentage, because the two types can differ in maximum: 150 of 600
  // hit points becomes 25, which on a maximum of 1000 is 250.
  const double health = healthOf(from).hitPoints / healthOf(from).maxHitPoints * 100;
  UnitSelection* selection = game_.hasUnitSelection() ? &game_.unitSelection() : nullptr;
  const bool selected = selection && selection->isSelected(from);
  const std::optional<int> group = selection ? selection->getGroupOf(from) : std::nullopt;

  Techno* to = nullptr;
  if (rules.type == ObjectType::Building) {
    // createObject is given no player, so this branch links owner and object by hand, on both
    // sides; createUnitForPlayer receives the owner instead.
    to = &static_cast<Techno&>(game_.createObject(ObjectType::Building, rules.name));
    to->owner = &owner;
    owner.addOwnedObject(*to);
  } else {
    to = &game_.createUnitForPlayer(rules, owner);
  }
  if (to->isUnit()) static_cast<Unit&>(*to).direction = direction;
  if (to->isBuilding()) static_cast<Building&>(*to).direction = direction;
  game_.unspawnObject(from);
  // The morph runs inside the old object's own task: its traits must outlive
  // this tick, so it is disposed once the tick's object updates are over.
  Techno* old = &from;
  game_.afterTick([old] { old->dispose(); });
  game_.spawnObject(*to, tile);
  if (auto* h = to->traits.find<HealthTrait>()) h->setHealth(health);
  if (selection) {
    if (selected) selection->addToSelection(*to);
    // Tests whether a group is present, not its number, so group 0 carries over as well.
    if (group) selection->addUnitsToGroup(*group, {to}, false);
  }
  return to;
}

UnitOrderRestoreContext makeUnitOrderRestoreContext(Game& game) {
  UnitOrderRestoreContext context;
  // The callbacks keep a bare pointer to the Game, so the context must not be used after the Game
  // is gone.
  Game* g = &game;
  context.findObject = [g](double id) { return g->world.hasObjectId(id) ? g->world.findObjectById(id) : nullptr; };
  context.findTile = [g](double rx, double ry) -> Tile* {
    // The range is checked before the casts, as converting a double that does not fit the integer
    // type is undefined. The negated form also turns away NaN, for which each comparison is false.
    // A fraction is cut off, so 12.7 finds cell 12.
    if (!(rx >= 0 && ry >= 0 && rx < 65536 && ry < 65536)) return nullptr;
    return g->map().tiles().getByMapCoords(static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry));
  };
  context.orderFactory = &game.orderFactory();
  addStandardTaskRestorers(context, game.orderWorld());
  return context;
}

void GameOrderWorld::resetShroud(Player&) {}
void GameOrderWorld::mergeShroud(Player&, Player&) {}
void GameOrderWorld::powerBlackout(Player&, double) {}
void GameOrderWorld::giveStolenTech(Player&, int) {}
void GameOrderWorld::restartSuperWeapons(GameObject&) {}
void GameOrderWorld::produceVeteran(Player&, GameObject&) {}
void GameOrderWorld::revealProduction(Player&, GameObject&) {}

}  // namespace kestrum::sim
