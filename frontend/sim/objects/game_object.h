#pragma once
// Game objects: every thing on the battlefield is a thin record plus a trait
// list that gives it behaviour (object_factory.h decides which traits).
//
// Model
// - `id` comes from the game's nextObjectId and is never reused; `type`,
//   `name` (the rules section), `rules` and `art` are fixed at creation.
// - Life cycle: created (factory) -> spawned -> optionally limbo (out of the
//   world but still owned) and back -> destroyed -> disposed. The flags
//   isSpawned / isDestroyed / isDisposed / isCrashing say where it is; the
//   Game's object operations set them, nothing else should.
// - Ownership: the Game keeps every object it created until the match is
//   disposed, so a GameObject* held across ticks stays valid.
// - Traits are added through addTrait / addTraitToFront / removeTrait, which
//   keep cachedTraits current: `cachedTraits.tick` is the traits with a tick,
//   in trait order, and update() runs exactly those (a snapshot, so a trait
//   added during the tick first ticks in the next one).
// - onSpawn, onUnspawn, onDestroy, onOwnerChange and onAttack forward to the
//   traits that implement the matching interface, in trait order.
// - getHash: FNV-1a (fnv32a) over the numbers id; 1 and the owner's
//   playerListIndex when the owner has a valid index, else 2, -1 and the
//   UTF-8 bytes of the owner's name (none without an owner); the 24 bytes of
//   the world position as three little-endian doubles x, y, z in canonical
//   form (-0 as 0; NaN or infinity throws "Non-finite canonical Float64 in
//   GameObject.position.x"); then every trait's getHash in trait order.
// - captureState / restoreState carry the object's runtime fields and the
//   state of each StatefulTrait (object_state.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/rules/rules_enums.h"
#include "sim/objects/object_art.h"
#include "sim/objects/position.h"
#include "sim/traits/notify.h"
#include "sim/traits/trait_list.h"

namespace kestrum::data {
struct ObjectRules;
struct TechnoRules;
}  // namespace kestrum::data

namespace kestrum::sim {

using data::ObjectType;

enum class DeathType : std::int8_t { None = 0, Normal = 1, Demolish = 2, Crush = 3, Temporal = 4, Sink = 5 };

class GameObject {
 public:
  GameObject(ObjectType type, std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art);
  virtual ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::int32_t id;
  const ObjectType type;
  const std::string name;
  const data::ObjectRules& rules;
  const ObjectArt& art;

  ObjectPosition position;
  TraitList traits;
  struct CachedTraits {
    TraitSnapshot<NotifyTick> tick;
  } cachedTraits;

  bool isSpawned = false;
  bool isDestroyed = false;
  bool isDisposed = false;
  bool isCrashing = false;
  DeathType deathType = DeathType::None;

  bool isTechno() const { return isUnit() || type == ObjectType::Building; }
  bool isUnit() const {
    return type == ObjectType::Infantry || type == ObjectType::Vehicle || type == ObjectType::Aircraft;
  }
  bool isBuilding() const { return type == ObjectType::Building; }
  bool isInfantry() const { return type == ObjectType::Infantry; }
  bool isVehicle() const { return type == ObjectType::Vehicle; }
  bool isAircraft() const { return type == ObjectType::Aircraft; }
  bool isOverlay() const { return type == ObjectType::Overlay; }
  bool isTerrain() const { return type == ObjectType::Terrain; }
  bool isSmudge() const { return type == ObjectType::Smudge; }
  bool isProjectile() const { return type == ObjectType::Projectile; }
  bool isDebris() const { return type == ObjectType::Debris; }

  // 1 x 1 except for buildings (the art foundation).
  virtual FoundationSize getFoundation() const { return {1, 1}; }
  // The owning player; only technos have one.
  virtual Player* getOwner() const { return nullptr; }

  template <class T>
  T& addTrait(std::unique_ptr<T> trait) {
    T& added = traits.add(std::move(trait));
    refreshTraitCache();
    return added;
  }
  template <class T>
  T& addTraitToFront(std::unique_ptr<T> trait) {
    T& added = traits.addToFront(std::move(trait));
    refreshTraitCache();
    return added;
  }
  std::unique_ptr<Trait> removeTrait(const Trait& trait);
  // Rebuild cachedTraits after the trait list changed behind the wrappers.
  void refreshTraitCache();

  // The tick: the cached tick traits in trait order.
  virtual void update(Game& game);

  void onSpawn(Game& game);
  void onUnspawn(Game& game);
  void onDestroy(Game& game, const AttackerInfo* attacker, bool incidental);
  void onOwnerChange(Game& game, Player* previousOwner);
  void onAttack(Game& game, const AttackerInfo& attacker);

  std::uint32_t getHash() const;
  // Disposes the traits; the object is then isDisposed.
  void dispose();

 protected:
  void runTicks(Game& game, const std::vector<NotifyTick*>& ticks);
};

}  // namespace kestrum::sim
