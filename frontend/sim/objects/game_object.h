#pragma once
// Game objects: every thing on the battlefield is a thin record plus a trait
// list that gives it behaviour (object_factory.h decides which traits).
//
// Ownership: the Game keeps every object it created until the match is
// disposed, so a GameObject* held across ticks stays valid; whether the object
// is still in the world is isSpawned / isDestroyed / isDisposed.
#include <cstdint>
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
    std::vector<NotifyTick*> tick;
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

  virtual FoundationSize getFoundation() const { return {1, 1}; }

  // The tick: the cached tick traits in trait order.
  void update(Game& game);
  // Rebuild cachedTraits after the trait list changed.
  void refreshTraitCache();

  void onSpawn(Game& game);
  void onUnspawn(Game& game);
  void onDestroy(Game& game, const AttackerInfo* attacker, bool incidental);
  void onOwnerChange(Game& game, Player* previousOwner);

  // The object's part of the world hash: id, owner, position, trait hashes.
  virtual std::uint32_t getHash() const;
  void dispose();
};

}  // namespace kestrum::sim
