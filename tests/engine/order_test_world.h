#pragma once
// A small world for order, selection and entering tests: the generated rules
// with a few extra types, a grid of cells, players, objects placed by hand,
// and an OrderWorld whose answers and effects the test controls and records.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "gamegen/writers/rules_writer.h"
#include "sim/game/event_bus.h"
#include "sim/map/tile.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/tasks/task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::test {

using namespace kestrum::sim;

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
    "[KRIFLE]\r\nOccupier=yes\r\n";

// A stand-in for the movement task: walks nowhere, finishes after `ticks`
// with the unit on the target cell, and can be retargeted while it runs.
class StandInMoveTask : public Task, public RetargetableMove {
 public:
  StandInMoveTask(Target target, int ticks) : target(target), ticksLeft(ticks) {}
  Target target;
  int ticksLeft;
  int retargets = 0;
  std::string_view typeName() const override { return "MoveTask"; }
  bool onTick(GameObject& object) override {
    if (isCancelling()) return true;
    if (--ticksLeft > 0) return false;
    if (target.tile) object.position.tile = target.tile;
    return true;
  }
  void retarget(const Target& t) override {
    target = t;
    ++retargets;
  }
};

class TestOrderWorld : public OrderWorld, public MovementInterface, public WorldEffects {
 public:
  explicit TestOrderWorld(const data::Rules& rules) : rules_(rules) {}

  // Answers the test sets.
  std::set<std::pair<const Player*, const Player*>> alliances;
  std::set<const Tile*> shrouded;
  bool placementPossible = true;
  bool multiEngineerOn = false;
  int moveTicks = 3;
  bool canWalk = true;
  std::map<const GameObject*, Health> health;
  std::map<std::pair<int, int>, Tile*> exits;  // (from tile index, direction) -> exit
  // Effects the test reads back.
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Techno>> morphed;

  const data::Rules& rules() const override { return rules_; }
  EventBus& events() override { return events_; }
  MovementInterface& movement() override { return *this; }
  WorldEffects& effects() override { return *this; }
  bool multiEngineer() const override { return multiEngineerOn; }

  bool areFriendly(const Player* a, const Player* b) const override {
    if (!a || !b) return false;
    return a == b || alliances.count({a, b}) || alliances.count({b, a});
  }
  bool isShrouded(const Player&, const Tile& tile) const override { return shrouded.count(&tile) != 0; }
  bool isWithinBounds(const Tile&) const override { return true; }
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
  Health healthOf(const GameObject& object) const override {
    auto it = health.find(&object);
    return it == health.end() ? Health{100, 100} : it->second;
  }
  bool hasDetonatableBomb(const GameObject&, const Player&) const override { return false; }
  bool canRepairBridgeAt(const GameObject&) const override { return false; }
  void makePrimaryFactory(GameObject& factory) override { log.push_back("primary " + factory.name); }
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
  bool isAtCell(const Unit& unit, const Tile& tile) const override { return unit.position.tile == &tile; }
  Tile* exitCell(const Techno&, const Techno&, const Tile& from, int direction) const override {
    auto it = exits.find({from.index, direction});
    return it == exits.end() ? nullptr : it->second;
  }

  // Effects
  void limbo(Techno& unit, bool inTransport) override {
    unit.isSpawned = false;
    unit.limboData = LimboData{false, std::nullopt, inTransport};
    log.push_back("limbo " + unit.name);
  }
  void unlimbo(Techno& unit, Tile& tile) override {
    unit.isSpawned = true;
    unit.limboData.reset();
    unit.position.tile = &tile;
    log.push_back("unlimbo " + unit.name + " " + tile.id);
  }
  void removeFromMap(Techno& unit) override {
    unit.isSpawned = false;
    log.push_back("remove " + unit.name);
  }
  void destroy(GameObject& object, Techno*, int) override {
    object.isDestroyed = true;
    log.push_back("destroy " + object.name);
  }
  void changeOwner(GameObject& object, Player& player) override {
    static_cast<Techno&>(object).owner = &player;
    log.push_back("owner " + object.name + " " + player.name());
  }
  void sell(Techno& unit) override { log.push_back("sell " + unit.name); }
  void countBuildingCaptured(Player& player) override { log.push_back("captured+ " + player.name()); }
  void healFully(GameObject& object) override { log.push_back("heal " + object.name); }
  void detonateWarhead(const std::string& warhead, double damage, GameObject& target, Techno*) override {
    log.push_back("warhead " + warhead + " " + std::to_string(static_cast<int>(damage)) + " " + target.name);
  }
  void setC4Charge(GameObject& building, Techno&, double ticks) override {
    log.push_back("c4 " + building.name + " " + std::to_string(static_cast<int>(ticks)));
  }
  void repairBridge(GameObject& hut) override { log.push_back("bridge " + hut.name); }
  Techno* morph(Techno& from, const data::TechnoRules& rules, Tile& tile, double) override;
  void resetShroud(Player& player) override { log.push_back("shroud " + player.name()); }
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

}  // namespace kestrum::test
