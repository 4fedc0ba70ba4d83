/*
 * Copies the world's objects into parallel columns, one row per object. refresh sizes the columns
 * to the object count and then calls write for each index, which gathers the row's values through
 * the small helpers. Nothing is carried over from the previous refresh, so a row reflects the
 * object's present state alone.
 */
#include "sim/session/world_snapshot.h"

#include "data/rules/object_rules.h"
#include "sim/game/game.h"
#include "sim/objects/game_object.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"

namespace kestrum::sim {
namespace {

// The kind decides the record's class (object_factory.h makes one class per
// kind), so the casts below are checked by kind, not by dynamic_cast: a
// refresh visits every object of the world once per frame.
const Techno* technoOf(const GameObject& object) {
  return object.isTechno() ? static_cast<const Techno*>(&object) : nullptr;
}

const Unit* unitOf(const GameObject& object) { return object.isUnit() ? static_cast<const Unit*>(&object) : nullptr; }

// An object that is neither a unit nor a building reports 0, which a reader cannot tell from a
// real facing of 0.
float directionOf(const GameObject& object) {
  if (const auto* unit = unitOf(object)) return static_cast<float>(unit->direction);
  if (object.isBuilding()) return static_cast<float>(static_cast<const Building&>(object).direction);
  return 0;
}

// Limbo and veterancy are read from technos, the bridge bit from units. A techno in limbo at
// veteran level 2 gives 4 | (2 << 4) = 36; if it is also a unit on a bridge, 8 is added and the
// result is 44.
std::uint16_t flagsOf(const GameObject& object, const Techno* techno, const Unit* unit) {
  std::uint16_t flags = 0;
  if (object.isDestroyed) flags |= WorldSnapshot::kDestroyed;
  if (object.isCrashing) flags |= WorldSnapshot::kCrashing;
  if (techno) {
    if (techno->limboData) flags |= WorldSnapshot::kLimbo;
    flags |= static_cast<std::uint16_t>(static_cast<int>(techno->veteranLevel) << WorldSnapshot::kVeterancyShift);
  }
  if (unit && unit->onBridge) flags |= WorldSnapshot::kOnBridge;
  return flags;
}

float healthOf(const GameObject& object) {
  // The trait list caches this filter until the list changes.
  const auto health = object.traits.filter<HealthTrait>();
  if (health->empty()) return 1.0f;
  // If an object had several health traits, the first in list order would decide.
  const HealthTrait& trait = *health->front();
  return static_cast<float>(trait.hitPoints() / trait.maxHitPoints());
}

}  // namespace

void WorldSnapshot::refresh(const Game& game) {
  const auto objects = game.world.getAllObjects();
  const std::size_t n = objects.size();
  // Every column must reach n before the loop, because write indexes without a bounds check. When
  // the count falls from 5 to 3, resize drops the last two rows but keeps the storage.
  id.resize(n);
  kind.resize(n);
  typeIndex.resize(n);
  owner.resize(n);
  x.resize(n);
  y.resize(n);
  z.resize(n);
  direction.resize(n);
  turretDirection.resize(n);
  health.resize(n);
  flags.resize(n);
  for (std::size_t i = 0; i < n; ++i) write(i, *objects[i]);
}

void WorldSnapshot::write(std::size_t row, const GameObject& object) {
  const Techno* techno = technoOf(object);
  const Unit* unit = unitOf(object);
  id[row] = object.id;
  kind[row] = static_cast<std::uint8_t>(object.type);
  typeIndex[row] = object.rules.index;
  // The -1 covers both an object that is not a techno and a techno without an owner.
  owner[row] = techno && techno->owner ? techno->owner->playerListIndex() : -1;
  const auto& p = object.position.worldPosition;
  x[row] = p.x;
  y[row] = p.y;
  z[row] = p.z;
  const float facing = directionOf(object);
  direction[row] = facing;
  turretDirection[row] = facing;
  health[row] = healthOf(object);
  flags[row] = flagsOf(object, techno, unit);
}

}  // namespace kestrum::sim
