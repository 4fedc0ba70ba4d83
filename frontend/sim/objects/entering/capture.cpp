// Engineer capture: the engineer is used up; with the multi-engineer option
// a healthy building is only damaged, otherwise it changes hands.
#include <cmath>

#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/game/event_bus.h"
#include "sim/objects/entering/enter_tasks.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

namespace {

// The damage one engineer does with multi-engineer on, or 0 when the building
// is weak enough to be taken.
double engineerDamage(const OrderWorld& world, const Building& building) {
  const auto& general = world.rules().general;
  if (building.technoRules().needsEngineer && general.engineerAlwaysCaptureTech) return 0;
  const OrderWorld::Health health = world.healthOf(building);
  const double max = health.maxHitPoints;
  if (!(health.hitPoints * 100 > 100 * general.engineerCaptureLevel * max)) return 0;
  const double factor = general.engineerDamage;
  double damage = std::floor(factor * max);
  if (factor > 0) {
    // At least what is left after the whole engineers that fit in would
    // remain, so that the last one always captures.
    const double floorLeft = std::floor((1 - std::floor(1 / factor) * factor) * max);
    damage = std::min(damage, health.hitPoints - floorLeft);
  }
  return std::max(0.0, damage);
}

}  // namespace

void engineerCapture(OrderWorld& world, Techno& engineer, Building& building) {
  WorldEffects& effects = world.effects();
  effects.removeFromMap(engineer);
  if (world.multiEngineer()) {
    const double damage = engineerDamage(world, building);
    if (damage > 0) {
      effects.detonateWarhead(world.rules().combatDamage.c4Warhead, damage, building, &engineer);
      return;
    }
  }
  Player* previous = building.owner;
  Player* captor = engineer.owner;
  if (!captor) return;
  effects.countBuildingCaptured(*captor);
  if (auto* garrison = building.traits.find<GarrisonTrait>()) garrison->trueOwner = captor;
  effects.changeOwner(building, *captor);
  world.events().dispatch(BuildingCaptureEvent(building, previous));
}

}  // namespace kestrum::sim
