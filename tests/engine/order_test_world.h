/*
 * Lets order code run without the real map, movement or combat. One world object answers the
 * queries, hands out move tasks and receives the effects, so a test sets its public fields first,
 * runs an order, then reads the changed objects and the text log. The fixture builds rules,
 * players and cells around that world and puts technos on the cells with the traits that orders
 * look up. Ids for placed and morphed objects come from the same counter, but the fixture owns the
 * former and the world the latter.
 */
#pragma once
// A small world for order, selection and entering tests: the generated rules
// with a few extra types, a grid of cells, players, objects placed by hand,
// and an OrderWorld whose answers and effects the test controls and records.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/ini/ini_file.h"
#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "gamegen/writers/rules_writer.h"
#include "sim/game/event_bus.h"
#include "sim/map/tile.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/orders/rally_point_trait.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/tasks/task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::test {

using namespace kestrum::sim;

// Merged over the generated rules. A new type needs both an entry in its type list and a section
// of its own, as KSPY has; sections without a list entry here, such as KPOWR or KRIFLE, only add
// keys to types that already exist. Some keys decide what the fixture attaches: Passengers=2 gives
// KIFV a transport trait, and CanBeOccupied gives KHUT a garrison trait.
inline const char* kOrderTestRules =
    "[InfantryTypes]\r\n10=KSPY\r\n11=KGUARD\r\n12=KTHIEF\r\n"
    "[KSPY]\r\nStrength=100\r\nInfiltrate=yes\r\nAgent=yes\r\nPrimary=none\r\nOwner=Avalon\r\n"
    "[KGUARD]\r\nStrength=100\r\nDeployer=yes\r\nOccupier=yes\r\nPrimary=KRifleShot\r\nOwner=Avalon\r\n"
    "[KTHIEF]\r\nStrength=100\r\nVehicleThief=yes\r\nPrimary=none\r\nOwner=Avalon\r\n"
    "[VehicleTypes]\r\n10=KIFV\r\n"
    "[KIFV]\r\nStrength=300\r\nPassengers=2\r\nSizeLimit=1\r\nPrimary=KCannon\r\nOwner=Avalon\r\n"
    "[BuildingTypes]\r\n20=KHUT\r\n21=KHOSP\r\n22=KRADAR\r\n"
    "[KHUT]\r\nStrength=400\r\nCanBeOccupied=yes\r\nMaxNumberOccupants=2\r\nCapturable=yes\r\n"
    "[KHOSP]\r\nStrength=400\r\nHospital=yes\r\n"
    "[KRADAR]\r\nStrength=400\r\nRadar=yes\r\nSpyable=yes\r\nCapturable=yes\r\n"
    "[KPOWR]\r\nCapturable=yes\r\nSpyable=yes\r\n"
    "[KREFN]\r\nSpyable=yes\r\n"
    "[KRIFLE]\r\nOccupier=yes\r\n"
    "[General]\r\nSpyPowerBlackout=1000\r\nSpyMoneyStealPercent=.5\r\n"
    "[CombatDamage]\r\nC4Delay=.1\r\n";

// A stand-in for the movement task: walks nowhere, finishes after `ticks`
// with the unit on the target cell, and can be retargeted while it runs.
class StandInMoveTask : public Task, public RetargetableMove {
 public:
  // With 3 ticks the first two calls of onTick return false and the third puts the unit on the
  // target; 0 or 1 finishes on the first call.
  StandInMoveTask(Target target, int ticks) : target(target), ticksLeft(ticks) {}
  Target target;
  int ticksLeft;
  int retargets = 0;
  // Reports the name MoveTask instead of its own, so code that compares task names takes it for a
  // movement task.
  std::string_view typeName() const override { return "MoveTask"; }
  bool onTick(GameObject& object) override {
    // Checked before the countdown, so a cancelled move ends at once and leaves the unit on the
    // cell where it stood.
    if (isCancelling()) return true;
    if (--ticksLeft > 0) return false;
    // A target without a cell still completes the task, but the unit's position is left alone.
    if (target.tile) object.position.tile = target.tile;
    return true;
  }
  // Swaps the target without restarting the countdown: a task retargeted after two of three ticks
  // reaches the new cell on its next tick.
  void retarget(const Target& t) override {
    target = t;
    ++retargets;
  }
};

// Implements all three interfaces itself, so movement() and effects() return this same object and
// a test has one place to set answers and read results.
class TestOrderWorld : public OrderWorld, public MovementInterface, public WorldEffects {
 public:
  // Keeps a reference, so the rules must outlive this world.
  explicit TestOrderWorld(const data::Rules& rules) : rules_(rules) {}

  // Answers the test sets.
  std::set<std::pair<const Player*, const Player*>> alliances;
  // Holds for all players alike, because isShrouded ignores which player asks.
  std::set<const Tile*> shrouded;
  bool placementPossible = true;
  bool multiEngineerOn = false;
  // Read when a move task is created; a later change does not affect tasks already running.
  int moveTicks = 3;
  bool canWalk = true;
  std::map<const GameObject*, Health> health;
  std::map<std::pair<int, int>, Tile*> exits;  // (from tile index, direction) -> exit
  // Effects the test reads back.
  std::vector<std::string> log;
  // Owns what morph creates. These technos are not in the fixture's `objects`, so findObject does
  // not find them.
  std::vector<std::unique_ptr<Techno>> morphed;

  const data::Rules& rules() const override { return rules_; }
  EventBus& events() override { return events_; }
  MovementInterface& movement() override { return *this; }
  WorldEffects& effects() override { return *this; }
  bool multiEngineer() const override { return multiEngineerOn; }

  // Alliances work both ways from one entry, since the pair is looked up in either order. A null
  // player is friendly to nobody, not even to another null.
  bool areFriendly(const Player* a, const Player* b) const override {
    if (!a || !b) return false;
    return a == b || alliances.count({a, b}) || alliances.count({b, a});
  }
  bool isShrouded(const Player&, const Tile& tile) const override { return shrouded.count(&tile) != 0; }
  bool isWithinBounds(const Tile&) const override { return true; }
  // Refuses a friendly techno unless the order is forced, then takes the primary weapon or,
  // failing that, the secondary. Range plays no part, and a bare cell has no victim, so the
  // friendship test is skipped for it. Forcing does not help a unit that has neither weapon.
  std::optional<WeaponChoice> selectWeapon(const Techno& attacker, const Target& target, bool forced) const override {
    const auto& r = attacker.technoRules();
    const Techno* victim = target.obj && target.obj->isTechno() ? static_cast<const Techno*>(target.obj) : nullptr;
    if (!forced && victim && areFriendly(attacker.owner, victim->owner)) return std::nullopt;
    if (!r.primary.empty()) return WeaponChoice{0, r.primary, r.primary == "KIvanBomb"};
    if (!r.secondary.empty()) return WeaponChoice{1, r.secondary, false};
    return std::nullopt;
  }
  bool canPlaceBuilding(const data::TechnoRules&, const Player&, const Tile&, const GameObject*) const override {
    return placementPossible;
  }
  // Objects without an entry count as Health{100, 100}, so a test lists just those that should
  // differ.
  Health healthOf(const GameObject& object) const override {
    auto it = health.find(&object);
    return it == health.end() ? Health{100, 100} : it->second;
  }
  bool hasDetonatableBomb(const GameObject&, const Player&) const override { return false; }
  bool canRepairBridgeAt(const GameObject&) const override { return false; }
  void makePrimaryFactory(GameObject& factory) override { log.push_back("primary " + factory.name); }
  // Logs the kind as its enum number and makes no task, so a caller gets null and the test checks
  // the log line instead. Reordering the enum changes the expected text.
  std::unique_ptr<Task> createDeferredTask(DeferredTask kind, Techno&, const std::optional<Target>&,
                                           const WeaponChoice*) override {
    log.push_back("deferred " + std::to_string(static_cast<int>(kind)));
    return nullptr;
  }

  // Movement
  std::unique_ptr<Task> createMoveTask(Unit&, const Target& target, const MoveOptions&) override {
    return std::make_unique<StandInMoveTask>(target, moveTicks);
  }
  bool canMove(const Unit&) const override { return canWalk; }
  // Compares addresses, so a copy of a cell never matches; cells must come from the one grid.
  bool isAtCell(const Unit& unit, const Tile& tile) const override { return unit.position.tile == &tile; }
  std::set<const Tile*> water;  // cells infantry cannot stand on
  // Water stops infantry alone; other technos may stand on the listed cells.
  bool canStandOn(const Techno& unit, const Tile& tile) const override {
    return !(unit.isInfantry() && water.count(&tile));
  }
  // Looks the exit up by cell index and direction, so cells need their index filled in. For a unit
  // leaving cell (5, 5) the key starts with 65. A pair the test did not enter gives null, meaning
  // no exit that way.
  Tile* exitCell(const Techno&, const Techno&, const Tile& from, int direction) const override {
    auto it = exits.find({from.index, direction});
    return it == exits.end() ? nullptr : it->second;
  }

  // Effects
  void limbo(Techno& unit, bool inTransport) override {
    unit.isSpawned = false;
    // The unit's cell is left as it was; the spawned flag and this data are what mark it as away
    // from the map.
    unit.limboData = LimboData{false, std::nullopt, inTransport};
    log.push_back("limbo " + unit.name);
  }
  // Undoes limbo on the given cell: the limbo data must be cleared along with setting the flag, or
  // the unit would look both spawned and stored. The log names the cell by its id, as in "unlimbo
  // KRIFLE 3_4".
  void unlimbo(Techno& unit, Tile& tile) override {
    unit.isSpawned = true;
    unit.limboData.reset();
    unit.position.tile = &tile;
    log.push_back("unlimbo " + unit.name + " " + tile.id);
  }
  // Unlike limbo, sets no limbo data, which lets a test tell a removed unit from a stored one.
  void removeFromMap(Techno& unit) override {
    unit.isSpawned = false;
    log.push_back("remove " + unit.name);
  }
  // Only marks the object. It stays in its owner's list and keeps its spawned flag, so references
  // held by a test remain valid.
  void destroy(GameObject& object, Techno*, int) override {
    object.isDestroyed = true;
    log.push_back("destroy " + object.name);
  }
  void changeOwner(GameObject& object, Player& player) override {
    // The cast is unchecked, so the object passed in must be a techno.
    static_cast<Techno&>(object).owner = &player;
    log.push_back("owner " + object.name + " " + player.name());
  }
  void sell(Techno& unit) override { log.push_back("sell " + unit.name); }
  void countBuildingCaptured(Player& player) override { log.push_back("captured+ " + player.name()); }
  void healFully(GameObject& object) override { log.push_back("heal " + object.name); }
  void detonateWarhead(const std::string& warhead, double damage, GameObject& target, Techno*) override {
    // Damage is cut to a whole number for the log: 12.9 reads as 12.
    log.push_back("warhead " + warhead + " " + std::to_string(static_cast<int>(damage)) + " " + target.name);
  }
  void setC4Charge(GameObject& building, Techno&, double ticks) override {
    log.push_back("c4 " + building.name + " " + std::to_string(static_cast<int>(ticks)));
  }
  void repairBridge(GameObject& hut) override { log.push_back("bridge " + hut.name); }
  Techno* morph(Techno& from, const data::TechnoRules& rules, Tile& tile, double) override;
  void resetShroud(Player& player) override { log.push_back("shroud " + player.name()); }
  // Leaves no log entry, so a test cannot tell from the log whether it was called.
  void mergeShroud(Player&, Player&) override {}
  void powerBlackout(Player& player, double ticks) override {
    log.push_back("blackout " + player.name() + " " + std::to_string(static_cast<int>(ticks)));
  }
  void giveStolenTech(Player& player, int index) override {
    log.push_back("tech " + player.name() + " " + std::to_string(index));
  }
  void restartSuperWeapons(GameObject& building) override { log.push_back("superweapons " + building.name); }
  void produceVeteran(Player& player, GameObject&) override { log.push_back("veteran " + player.name()); }
  void revealProduction(Player&, GameObject&) override {}

  std::int32_t nextId = 1000;

 private:
  const data::Rules& rules_;
  EventBus events_;
};

// The objects every order test needs: rules, a grid of cells, four players
// and a way to place technos by hand.
class OrderFixture : public ::testing::Test {
 protected:
  // The players' setups read the rules' country list, so `rules` has to be declared before them
  // and before the world that refers to it.
  OrderFixture()
      : rules(rulesIni()),
        world(rules),
        factory(world),
        me(setup("me")),
        ally(setup("ally")),
        enemy(setup("enemy")),
        neutral(PlayerSetup{"@@NEUTRAL@@", rules.getMultiplayerCountries()[0], false, true}) {
    for (int ry = 0; ry < kSize; ++ry) {
      for (int rx = 0; rx < kSize; ++rx) {
        Tile& t = tiles[rx + ry * kSize];
        t.rx = rx;
        t.ry = ry;
        // For rx 3 and ry 2 the index is 27 and the id "3_2"; exitCell depends on the first and
        // the unlimbo log line on the second.
        t.index = rx + ry * kSize;
        t.id = std::to_string(rx) + "_" + std::to_string(ry);
      }
    }
    // Entered once, in one direction. `enemy` and `neutral` have no entry and so are friendly only
    // to themselves.
    world.alliances.insert({&me, &ally});
    // Shared by every building that place creates, so changing the foundation in a test affects
    // them all.
    buildingArt.foundation = {2, 2};
  }

  static data::IniFile rulesIni() {
    data::IniFile ini = data::IniFile::fromText(gamegen::generatedRulesIni(true));
    ini.mergeWith(data::IniFile::fromText(kOrderTestRules));
    return ini;
  }

  PlayerSetup setup(const std::string& name) { return PlayerSetup{name, rules.getMultiplayerCountries()[0]}; }

  // Does no range check: tile(12, 0) yields cell (0, 1), so coordinates must stay between 0 and
  // 11.
  Tile& tile(int rx, int ry) { return tiles[rx + ry * kSize]; }

  // A spawned techno of the named type, owned by `owner`, on (rx, ry), with
  // the traits the object factory gives it that orders look at.
  template <class T>
  T& place(const std::string& name, Player* owner, int rx, int ry) {
    std::unique_ptr<T> object;
    const std::int32_t id = world.nextId++;
    if constexpr (std::is_same_v<T, Infantry>) {
      object = std::make_unique<T>(id, name, technoRules(name, ObjectType::Infantry), art);
    } else if constexpr (std::is_same_v<T, Vehicle>) {
      object = std::make_unique<T>(id, name, technoRules(name, ObjectType::Vehicle), art, 9999);
    } else if constexpr (std::is_same_v<T, Aircraft>) {
      object = std::make_unique<T>(id, name, technoRules(name, ObjectType::Aircraft), art);
    } else {
      // Any type other than the three above ends up here and has its rules looked up as a
      // building.
      object = std::make_unique<T>(id, name, rules.getBuilding(name), buildingArt);
    }
    // Taken before the pointer moves into `objects`; the techno itself stays where it is, so the
    // reference remains good.
    T& techno = *object;
    equip(techno);
    techno.owner = owner;
    techno.isSpawned = true;
    techno.position.tile = &tile(rx, ry);
    // Set by hand because no build-up runs here to bring a building to this state.
    if constexpr (std::is_same_v<T, Building>) techno.buildStatus = BuildStatus::Ready;
    objects.push_back(std::move(object));
    return techno;
  }

  const data::TechnoRules& technoRules(const std::string& name, ObjectType type) {
    return static_cast<const data::TechnoRules&>(rules.getObject(name, type));
  }

  // Picks traits by the rules rather than by class, so a key added to a type's section is enough
  // to equip it. Rally points are the exception: they go only to buildings whose factory type is
  // units or infantry.
  void equip(Techno& techno) {
    const auto& r = techno.technoRules();
    techno.addTraitToFront(std::make_unique<UnitOrderTrait>(techno));
    if (r.passengers > 0) techno.addTrait(std::make_unique<TransportTrait>(techno));
    if (r.canBeOccupied) techno.addTrait(std::make_unique<GarrisonTrait>(techno));
    if (techno.isBuilding() &&
        (r.factory == data::FactoryType::UnitType || r.factory == data::FactoryType::InfantryType)) {
      techno.addTrait(std::make_unique<RallyPointTrait>());
    }
  }

  static UnitOrderTrait& orders(Techno& t) { return t.traits.get<UnitOrderTrait>(); }

  // Sets source and target before handing the order back, so a test can query it at once. The
  // selection is optional and null by default.
  std::unique_ptr<Order> order(OrderType type, Techno& source, std::optional<Target> target,
                               const OrderSelection* selection = nullptr) {
    auto o = factory.create(type, selection);
    o->set(source, target);
    return o;
  }

  static Target at(Tile& t) { return Target{nullptr, &t}; }
  // Records the cell the techno is on at this moment; if it moves afterwards, the target still
  // names the old cell.
  static Target on(Techno& t) { return Target{&t, t.position.tile}; }

  // Scans the placed technos and gives null for an unknown id. Destroyed and limboed ones are
  // still found, as neither state removes them from the list.
  GameObject* findObject(double id) const {
    for (const auto& o : objects) {
      if (o->id == id) return o.get();
    }
    return nullptr;
  }

  static constexpr int kSize = 12;
  data::Rules rules;
  TestOrderWorld world;
  OrderFactory factory;
  Player me, ally, enemy, neutral;
  Tile tiles[kSize * kSize];
  ObjectArt art, buildingArt;
  std::vector<std::unique_ptr<Techno>> objects;
};

// The new techno takes over owner and cell but gets no traits from equip, so code that needs its
// order trait must add one. The old techno is only unspawned and stays with its owner. Direction
// is applied to vehicles and dropped for buildings.
inline Techno* TestOrderWorld::morph(Techno& from, const data::TechnoRules& rules, Tile& tile, double direction) {
  log.push_back("morph " + from.name + " " + rules.name);
  // Static, so it outlives each techno built with it; a morphed building therefore does not have
  // the fixture's 2 by 2 foundation.
  static ObjectArt art;
  std::unique_ptr<Techno> to;
  if (rules.type == ObjectType::Building) {
    to = std::make_unique<Building>(nextId++, rules.name, rules, art);
  } else {
    auto vehicle = std::make_unique<Vehicle>(nextId++, rules.name, rules, art, 9999);
    vehicle->direction = direction;
    to = std::move(vehicle);
  }
  to->owner = from.owner;
  to->isSpawned = true;
  to->position.tile = &tile;
  from.isSpawned = false;
  morphed.push_back(std::move(to));
  return morphed.back().get();
}

}  // namespace kestrum::test
