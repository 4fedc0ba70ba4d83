#include "sim/session/world_snapshot.h"

#include "data/rules/object_rules.h"
#include "sim/game/game.h"
#include "sim/objects/game_object.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"

namespace kestrum::sim {
namespace {

std::uint16_t flagsOf(const GameObject& object) {
  std::uint16_t flags = 0;
  if (object.isDestroyed) flags |= WorldSnapshot::kDestroyed;
  if (object.isCrashing) flags |= WorldSnapshot::kCrashing;
  if (const auto* techno = dynamic_cast<const Techno*>(&object)) {
    if (techno->limboData) flags |= WorldSnapshot::kLimbo;
    flags |= static_cast<std::uint16_t>(static_cast<int>(techno->veteranLevel) << WorldSnapshot::kVeterancyShift);
  }
  if (const auto* unit = dynamic_cast<const Unit*>(&object); unit && unit->onBridge) flags |= WorldSnapshot::kOnBridge;
  return flags;
}

float directionOf(const GameObject& object) {
  if (const auto* unit = dynamic_cast<const Unit*>(&object)) return static_cast<float>(unit->direction);
  if (const auto* building = dynamic_cast<const Building*>(&object)) return static_cast<float>(building->direction);
  return 0;
}

}  // namespace

void WorldSnapshot::refresh(const Game& game) {
  for (auto* column : {&x, &y, &z}) column->clear();
  id.clear();
  kind.clear();
  typeIndex.clear();
  owner.clear();
  direction.clear();
  turretDirection.clear();
  health.clear();
  flags.clear();
  for (const auto* object : game.world.getAllObjects()) append(*object);
}

void WorldSnapshot::append(const GameObject& object) {
  id.push_back(object.id);
  kind.push_back(static_cast<std::uint8_t>(object.type));
  typeIndex.push_back(object.rules.index);
  const auto* techno = dynamic_cast<const Techno*>(&object);
  owner.push_back(techno && techno->owner ? techno->owner->playerListIndex() : -1);
  const auto& p = object.position.worldPosition;
  x.push_back(p.x);
  y.push_back(p.y);
  z.push_back(p.z);
  const float facing = directionOf(object);
  direction.push_back(facing);
  turretDirection.push_back(facing);
  const auto* hitPoints = object.traits.find<HealthTrait>();
  health.push_back(hitPoints ? static_cast<float>(hitPoints->hitPoints() / hitPoints->maxHitPoints()) : 1.0f);
  flags.push_back(flagsOf(object));
}

}  // namespace kestrum::sim
