#pragma once
// The notification interfaces a trait implements to be told of what happens,
// declared once for the whole simulation. A trait inherits from Trait and from
// each interface it implements; TraitList::filter<NotifyTick>() and the like
// find the implementers, in list order.
//
// The game (world traits) and game objects (object traits) call them:
// - world traits: onTick once per tick, after the objects; onSpawn, onUnspawn,
//   onDestroy, onChange (owner) and onAdd for every object of the world, after
//   the object's own traits heard of it.
// - object traits: the same interfaces for their own object, plus the power,
//   tile-change, place-building and target-destroy notifications.
// An object trait is created for its object and keeps it, so onTick needs only
// the game; the other notifications name the object concerned because world
// traits hear them for every object. A handler changes the world only through
// the game's own operations.
namespace kestrum::sim {

class Alliance;
class Game;
class GameObject;
class Player;
class Tile;
class Trait;
struct AttackerInfo;

// Ticks: world traits in trait-list order at their step of the tick; an
// object's tick traits when the object is updated.
class NotifyTick {
 public:
  virtual ~NotifyTick() = default;
  virtual void onTick(Game& game) = 0;
};

class NotifySpawn {
 public:
  virtual ~NotifySpawn() = default;
  virtual void onSpawn(GameObject& object, Game& game) = 0;
};

class NotifyUnspawn {
 public:
  virtual ~NotifyUnspawn() = default;
  virtual void onUnspawn(GameObject& object, Game& game) = 0;
};

// An object was destroyed; `attacker` is absent when nobody is to blame.
class NotifyDestroy {
 public:
  virtual ~NotifyDestroy() = default;
  virtual void onDestroy(GameObject& object, const AttackerInfo* attacker, bool incidental, Game& game) = 0;
};

// An object changed owner; called only when the owner really changed.
class NotifyOwnerChange {
 public:
  virtual ~NotifyOwnerChange() = default;
  virtual void onChange(GameObject& object, Player* previousOwner, Game& game) = 0;
};

// A trait was added to an object after it was created.
class NotifyAddTrait {
 public:
  virtual ~NotifyAddTrait() = default;
  virtual void onAdd(GameObject& object, Trait& trait, Game& game) = 0;
};

// A player's power went low, came back, or changed at all.
class NotifyPower {
 public:
  virtual ~NotifyPower() = default;
  virtual void onPowerLow(GameObject& object, Player& player, Game& game) = 0;
  virtual void onPowerRestore(GameObject& object, Player& player, Game& game) = 0;
  virtual void onPowerChange(GameObject& object, Player& player, Game& game) = 0;
};

// An object moved onto another tile; `previousTile` is absent on the first.
class NotifyTileChange {
 public:
  virtual ~NotifyTileChange() = default;
  virtual void onTileChange(GameObject& object, const Tile* previousTile, Game& game) = 0;
};

// An alliance that concerns `player` was formed or broken.
class NotifyAllianceChange {
 public:
  virtual ~NotifyAllianceChange() = default;
  virtual void onChange(const Alliance& alliance, Player& player, bool formed, Game& game) = 0;
};

// A building was placed on the map.
class NotifyPlaceBuilding {
 public:
  virtual ~NotifyPlaceBuilding() = default;
  virtual void onPlace(GameObject& building, Game& game) = 0;
};

// The trait's object was attacked (a shot or warhead reached it).
class NotifyAttack {
 public:
  virtual ~NotifyAttack() = default;
  virtual void onAttack(GameObject& self, const AttackerInfo& attacker, Game& game) = 0;
};

// An object this trait's object registered interest in (its attack target)
// was destroyed; each interested object hears of it once.
class NotifyTargetDestroy {
 public:
  virtual ~NotifyTargetDestroy() = default;
  virtual void onDestroy(GameObject& self, GameObject& target, const AttackerInfo* attacker, Game& game) = 0;
};

}  // namespace kestrum::sim
