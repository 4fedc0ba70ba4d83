/*
 * Answers yes-or-no questions about one object from its own fields and rules, for the orders to
 * combine in their validity and permission checks. The casting helpers test the kind first and
 * give null on a mismatch, and the stance questions build on that. Nothing here changes an object.
 */
#include "sim/objects/orders/order_checks.h"

#include "data/rules/object_rules.h"
#include "data/rules/techno_rules.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

const Techno* asTechno(const GameObject* object) {
  return object && object->isTechno() ? static_cast<const Techno*>(object) : nullptr;
}

Techno* asTechno(GameObject* object) { return object && object->isTechno() ? static_cast<Techno*>(object) : nullptr; }

namespace {

const Infantry* asInfantry(const Techno& techno) {
  return techno.isInfantry() ? static_cast<const Infantry*>(&techno) : nullptr;
}

}  // namespace

bool isMovementDisabled(const Techno& techno) {
  // Techno kinds other than infantry give null here, so vehicles and buildings are never held back
  // by a stance.
  const Infantry* infantry = asInfantry(techno);
  return infantry && infantry->isMovementDisabledByStance();
}

bool isAttackDisabled(const Techno& techno) {
  const Infantry* infantry = asInfantry(techno);
  return infantry && infantry->isAttackDisabledByStance();
}

bool hasAttack(const Techno& techno) {
  const auto& rules = techno.technoRules();
  return !rules.primary.empty() || !rules.secondary.empty();
}

bool isEngineer(const Techno& techno) { return techno.isInfantry() && techno.technoRules().engineer; }

bool hasRallyPoint(const Techno& techno) {
  if (!techno.isBuilding()) return false;
  const auto factory = techno.technoRules().factory;
  // registerOrderTraitAttachers repeats these two exclusions when it attaches RallyPointTrait, so
  // change both together.
  return factory != data::FactoryType::None && factory != data::FactoryType::BuildingType;
}

bool undeploys(const Techno& techno) { return techno.isBuilding() && !techno.technoRules().undeploysInto.empty(); }

bool isWall(const GameObject& object) {
  // The rules record's type depends on the object's kind, so each cast must stay behind its own
  // kind test.
  if (object.isOverlay()) return static_cast<const data::OverlayRules&>(object.rules).wall;
  if (object.isBuilding()) return static_cast<const data::TechnoRules&>(object.rules).wall;
  return false;
}

bool isLegalTarget(const GameObject& object) {
  return object.isSpawned && !object.isDestroyed && !object.isCrashing && object.rules.legalTarget;
}

bool isInAir(const Techno& techno) {
  // Buildings must leave before the cast, since `zone` is read from Unit.
  if (!techno.isUnit()) return false;
  return static_cast<const Unit&>(techno).zone == ZoneType::Air;
}

}  // namespace kestrum::sim
