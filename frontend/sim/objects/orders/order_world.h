#pragma once
// OrderWorld: what orders ask of the world beyond the unit and its target.
//
// Model
// - An order decides its validity from the unit, the target and a few
//   questions whose answers belong to other parts of the simulation: whether a
//   cell is hidden by shroud, whether two players are friends, which weapon a
//   unit would use against a target, whether a building could be placed, how
//   damaged an object is, how a unit walks. Those questions are this
//   interface, so that an order reads the same whether the answering part is
//   built or still a stand-in.
// - Every answer is a pure query; only `events()` and the movement seam's
//   tasks lead to changes, and only inside the tick or action processing.
// - The stand-in answers of GameOrderWorld (game_order_world.h) are
//   conservative where the answering part is not built: see docs/objects.md.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrum::data {
struct TechnoRules;
class Rules;
}  // namespace kestrum::data

namespace kestrum::sim {

class EventBus;
class GameObject;
class Player;
class Task;
class Techno;
class Tile;
class Unit;
struct Target;

// The weapon a unit would fire at a target: the numbered slot (0 primary,
// 1 secondary, 2.. further weapons) and its rules name.
struct WeaponChoice {
  int slot = 0;
  std::string name;
  bool isIvanBomb = false;  // the weapon attaches a bomb instead of firing
};

struct MoveOptions {
  double closeEnough = 0;  // cells; 0: the exact cell
  bool forced = false;
  bool attackMove = false;
};

// The movement seam: how a unit is walked somewhere. Movement fills it; the
// orders, the enter, capture and transport tasks only ask through it.
class MovementInterface {
 public:
  virtual ~MovementInterface() = default;
  // A task that walks `unit` to the target, or nullptr when the unit cannot
  // be walked (no movement built for it).
  virtual std::unique_ptr<Task> createMoveTask(Unit& unit, const Target& target, const MoveOptions& options) = 0;
  virtual bool canMove(const Unit& unit) const = 0;
  virtual bool isAtCell(const Unit& unit, const Tile& tile) const = 0;
  // Whether `unit` could stand on `tile` (its land is passable for it).
  virtual bool canStandOn(const Techno& unit, const Tile& tile) const = 0;
  // The neighbour of `from` in direction `direction` (0..7, north first,
  // clockwise) where `passenger` could step out of `transport`: it exists,
  // lies within the bounds, is passable for the passenger, may be reached
  // from `from` and is free of obstacles. nullptr when there is none.
  virtual Tile* exitCell(const Techno& transport, const Techno& passenger, const Tile& from, int direction) const = 0;
};

// A move task that can be pointed at another target while it runs (a new
// non-queued move for a unit already moving does that instead of restarting).
class RetargetableMove {
 public:
  virtual ~RetargetableMove() = default;
  virtual void retarget(const Target& target) = 0;
};

// Tasks whose work belongs to combat and economy; an order asks the world for
// them and gets nothing until those parts are built.
enum class DeferredTask : std::uint8_t {
  Attack,        // fire the chosen weapon at the target
  AttackMove,    // move, engaging what comes in range
  Guard,         // guard in place
  GuardArea,     // guard an area around the target cell
  Dock,          // dock at the target building
  Gather,        // harvest from the target cell
  PlaceBomb,     // attach an Ivan bomb to the target
  DetonateBomb,  // set off the bomb on the target
  Hijack,        // take over the target vehicle
  Scatter,       // step aside a short distance
};

// The changes that entering, capturing, transports, deploying and spies make
// to the world, forwarded to the game's life-cycle operations (and, for the
// parts not built yet, to hooks that do nothing today).
class WorldEffects {
 public:
  virtual ~WorldEffects() = default;
  // Into limbo, keeping the unit's selection and control group.
  virtual void limbo(Techno& unit, bool inTransport) = 0;
  virtual void unlimbo(Techno& unit, Tile& tile) = 0;
  // Off the map for good, with no kill counted (an engineer, a spy).
  virtual void removeFromMap(Techno& unit) = 0;
  virtual void destroy(GameObject& object, Techno* attacker, int deathType) = 0;
  virtual void changeOwner(GameObject& object, Player& player) = 0;
  // Sold: the owner gets the refund.
  virtual void sell(Techno& unit) = 0;
  virtual void countBuildingCaptured(Player& player) = 0;
  virtual void healFully(GameObject& object) = 0;
  virtual void detonateWarhead(const std::string& warhead, double damage, GameObject& target, Techno* attacker) = 0;
  virtual void setC4Charge(GameObject& building, Techno& planter, double ticks) = 0;
  virtual void repairBridge(GameObject& hut) = 0;
  // Replaces `from` with a new object of `rules` on `tile` facing
  // `direction`; nullptr when it cannot be placed.
  virtual Techno* morph(Techno& from, const data::TechnoRules& rules, Tile& tile, double direction) = 0;
  // Hooks of parts not built yet: shroud, power, superweapons, production.
  virtual void resetShroud(Player& player) = 0;
  virtual void mergeShroud(Player& from, Player& into) = 0;
  virtual void powerBlackout(Player& player, double ticks) = 0;
  virtual void giveStolenTech(Player& player, int index) = 0;
  virtual void restartSuperWeapons(GameObject& building) = 0;
  virtual void produceVeteran(Player& player, GameObject& factory) = 0;
  virtual void revealProduction(Player& spyOwner, GameObject& factory) = 0;
};

class OrderWorld {
 public:
  virtual ~OrderWorld() = default;

  virtual const data::Rules& rules() const = 0;
  virtual EventBus& events() = 0;
  virtual MovementInterface& movement() = 0;
  virtual WorldEffects& effects() = 0;
  virtual bool multiEngineer() const = 0;

  // Same player or allied; false when either is missing.
  virtual bool areFriendly(const Player* a, const Player* b) const = 0;
  // Whether `tile` is hidden from `player` by unexplored shroud.
  virtual bool isShrouded(const Player& player, const Tile& tile) const = 0;
  // Whether the map holds the cell (cells of targets from actions are checked
  // before they reach an order; this guards the ones orders compute).
  virtual bool isWithinBounds(const Tile& tile) const = 0;
  // The weapon `attacker` would use against the target, if any.
  virtual std::optional<WeaponChoice> selectWeapon(const Techno& attacker, const Target& target, bool forced) const = 0;
  // Whether `building` could be placed for `owner` with its corner at `tile`,
  // ignoring adjacency and the object `ignored` (a deploying vehicle).
  virtual bool canPlaceBuilding(const data::TechnoRules& building, const Player& owner, const Tile& tile,
                                const GameObject* ignored) const = 0;
  // Hit points now and at most; objects without health answer {1, 1}.
  struct Health {
    double hitPoints = 1;
    double maxHitPoints = 1;
  };
  virtual Health healthOf(const GameObject& object) const = 0;
  // Whether `object` carries a bomb planted by `owner` that may be set off by
  // hand.
  virtual bool hasDetonatableBomb(const GameObject& object, const Player& owner) const = 0;
  // Whether the bridge of a repair hut has missing pieces that can be rebuilt.
  virtual bool canRepairBridgeAt(const GameObject& hut) const = 0;
  // Make a factory its owner's primary factory for its kind.
  virtual void makePrimaryFactory(GameObject& factory) = 0;
  // A task of a later part, or nullptr while that part is not built.
  virtual std::unique_ptr<Task> createDeferredTask(DeferredTask kind, Techno& unit, const std::optional<Target>& target,
                                                   const WeaponChoice* weapon) = 0;
};

}  // namespace kestrum::sim
