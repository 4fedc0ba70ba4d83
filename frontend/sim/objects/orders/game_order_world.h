#pragma once
// GameOrderWorld: the OrderWorld of a match, answered by the Game.
//
// What it answers today, while the parts that own the answers are not built:
// - shroud: nothing is hidden (every cell counts as explored);
// - weapons: the primary weapon, else the secondary, never against a friend
//   unless forced (the combat part's weapon choice replaces this);
// - placement: every foundation cell exists, lies within the bounds, has
//   buildable land (clear, road, rough) and holds no ground object but
//   smudges, tiberium and the deploying unit itself;
// - exits: the neighbour cell exists, lies within the bounds, is passable for
//   the passenger and holds no ground object;
// - movement: no move tasks (units are walked once movement is built); a
//   unit with Speed can move;
// - bombs, bridge repair, C4 charges, primary factories, shroud resets,
//   blackouts, stolen tech, superweapon restarts and veteran production do
//   nothing; selling removes the unit (the refund is economy's).
#include "sim/objects/orders/order_world.h"

namespace kestrum::sim {

class Game;
struct UnitOrderRestoreContext;

// How a saved unit order state of this game finds its objects (ids checked
// with hasObjectId first), cells, orders and the standard tasks.
UnitOrderRestoreContext makeUnitOrderRestoreContext(Game& game);

class GameOrderWorld : public OrderWorld, public MovementInterface, public WorldEffects {
 public:
  explicit GameOrderWorld(Game& game) : game_(game) {}

  const data::Rules& rules() const override;
  EventBus& events() override;
  MovementInterface& movement() override { return *this; }
  WorldEffects& effects() override { return *this; }
  bool multiEngineer() const override;

  bool areFriendly(const Player* a, const Player* b) const override;
  bool isShrouded(const Player& player, const Tile& tile) const override;
  bool isWithinBounds(const Tile& tile) const override;
  std::optional<WeaponChoice> selectWeapon(const Techno& attacker, const Target& target, bool forced) const override;
  bool canPlaceBuilding(const data::TechnoRules& building, const Player& owner, const Tile& tile,
                        const GameObject* ignored) const override;
  Health healthOf(const GameObject& object) const override;
  bool hasDetonatableBomb(const GameObject& object, const Player& owner) const override;
  bool canRepairBridgeAt(const GameObject& hut) const override;
  void makePrimaryFactory(GameObject& factory) override;
  std::unique_ptr<Task> createDeferredTask(DeferredTask kind, Techno& unit, const std::optional<Target>& target,
                                           const WeaponChoice* weapon) override;

  std::unique_ptr<Task> createMoveTask(Unit& unit, const Target& target, const MoveOptions& options) override;
  bool canMove(const Unit& unit) const override;
  bool isAtCell(const Unit& unit, const Tile& tile) const override;
  bool canStandOn(const Techno& unit, const Tile& tile) const override;
  Tile* exitCell(const Techno& transport, const Techno& passenger, const Tile& from, int direction) const override;

  void limbo(Techno& unit, bool inTransport) override;
  void unlimbo(Techno& unit, Tile& tile) override;
  void removeFromMap(Techno& unit) override;
  void destroy(GameObject& object, Techno* attacker, int deathType) override;
  void changeOwner(GameObject& object, Player& player) override;
  void sell(Techno& unit) override;
  void countBuildingCaptured(Player& player) override;
  void healFully(GameObject& object) override;
  void detonateWarhead(const std::string& warhead, double damage, GameObject& target, Techno* attacker) override;
  void setC4Charge(GameObject& building, Techno& planter, double ticks) override;
  void repairBridge(GameObject& hut) override;
  Techno* morph(Techno& from, const data::TechnoRules& rules, Tile& tile, double direction) override;
  void resetShroud(Player& player) override;
  void mergeShroud(Player& from, Player& into) override;
  void powerBlackout(Player& player, double ticks) override;
  void giveStolenTech(Player& player, int index) override;
  void restartSuperWeapons(GameObject& building) override;
  void produceVeteran(Player& player, GameObject& factory) override;
  void revealProduction(Player& spyOwner, GameObject& factory) override;

 private:
  Game& game_;
};

}  // namespace kestrum::sim
