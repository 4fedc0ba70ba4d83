/*
 * Builds the kinds of game object from their rules and art, and gives technos their per-tick
 * update. Constructors copy rule values into fields, so later changes to a field stay with that
 * one object, while values such as sight are worked out again from the rules through a typed
 * accessor. The update picks which tick traits run from two flags, with crashing tested before
 * being warped out.
 */
#include "sim/objects/techno.h"

#include <algorithm>
#include <cmath>

#include "data/rules/object_rules.h"
#include "data/rules/techno_rules.h"
#include "sim/objects/crashable_trait.h"
#include "sim/objects/suppression_trait.h"

namespace kestrum::sim {

Techno::Techno(ObjectType type, std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art)
    : GameObject(type, id, std::move(name), rules, art),
      explodes(rules.explodes),
      radarInvisible(rules.radarInvisible),
      c4(rules.c4),
      crusher(rules.crusher),
      defaultToGuardArea(rules.defaultToGuardArea),
      guardMode(rules.defaultToGuardArea),
      purchaseValue(rules.cost),
      sight(std::min(data::kMaxSight, rules.sight)) {}

// The cast holds because the constructor accepts nothing but TechnoRules and hands that same
// object to the base.
const data::TechnoRules& Techno::technoRules() const { return static_cast<const data::TechnoRules&>(rules); }

void Techno::resetGuardModeToIdle() {
  guardMode = defaultToGuardArea;
  guardArea = nullptr;
}

void Techno::updateSight(double veteranSightMultiplier) {
  // Starts from the rules' sight, not the current one, so repeated calls don't compound: 8 with a
  // multiplier of 1.5 gives 12, capped to 11.
  sight = std::min(data::kMaxSight, technoRules().sight * veteranSightMultiplier);
}

void Techno::update(Game& game) {
  if (isCrashing) {
    // A crashing unit does nothing but fall.
    if (auto* crash = traits.find<CrashableTrait>()) crash->onTick(game);
    return;
  }
  const TraitSnapshot<NotifyTick> ticks = cachedTraits.tick;
  if (!warpedOut) {
    runTicks(game, *ticks);
    return;
  }
  for (NotifyTick* trait : *ticks) {
    if (dynamic_cast<TicksWhenWarpedOut*>(trait)) trait->onTick(game);
  }
}

Infantry::Infantry(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art)
    : Unit(ObjectType::Infantry, id, std::move(name), rules, art) {}

bool Infantry::isSuppressed() const {
  const auto* suppression = traits.find<SuppressionTrait>();
  return suppression && suppression->isSuppressed();
}

StanceType Infantry::getEffectiveStance() const {
  // Any stance other than None wins over suppression, so a suppressed Deployed unit still reads
  // Deployed.
  return stance == StanceType::None && isSuppressed() ? StanceType::Prone : stance;
}

Vehicle::Vehicle(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art,
                 double shipSinkingWeight)
    : Unit(ObjectType::Vehicle, id, std::move(name), rules, art) {
  // A non-naval vehicle that is not underwater is a sinker at any weight; a naval one must reach
  // the threshold.
  isSinker = !rules.underwater && (rules.weight >= shipSinkingWeight || !rules.naval);
  zone = rules.naval ? ZoneType::Water : ZoneType::Ground;
}

Aircraft::Aircraft(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art)
    : Unit(ObjectType::Aircraft, id, std::move(name), rules, art) {}

Building::Building(std::int32_t id, std::string name, const data::TechnoRules& rules, const ObjectArt& art)
    : Techno(ObjectType::Building, id, std::move(name), rules, art) {
  const FoundationSize size = art.foundation;
  // Half of 256 for each cell beyond the first: 1x1 gives (0, 0), 3x2 gives (256, 128).
  position.centerOffset = {(size.width - 1) * 128.0, (size.height - 1) * 128.0};
}

CellOffset Building::foundationCenter() const {
  const FoundationSize size = getFoundation();
  // Even sizes round toward the corner: width 3 gives 1, width 4 gives floor(1.5) = 1, and width 2
  // gives 0.
  return {static_cast<int>(std::floor(size.width / 2.0 - 0.5)), static_cast<int>(std::floor(size.height / 2.0 - 0.5))};
}

Overlay::Overlay(std::int32_t id, std::string name, const data::OverlayRules& rules, const ObjectArt& art,
                 int overlayId)
    : GameObject(ObjectType::Overlay, id, std::move(name), rules, art), overlayId(overlayId) {}

const data::OverlayRules& Overlay::overlayRules() const { return static_cast<const data::OverlayRules&>(rules); }
bool Overlay::isTiberium() const { return overlayRules().tiberium; }
bool Overlay::isWall() const { return overlayRules().wall; }

TerrainObject::TerrainObject(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art)
    : GameObject(ObjectType::Terrain, id, std::move(name), rules, art) {}

Smudge::Smudge(std::int32_t id, std::string name, const data::ObjectRules& rules, const ObjectArt& art)
    : GameObject(ObjectType::Smudge, id, std::move(name), rules, art) {}

}  // namespace kestrum::sim
