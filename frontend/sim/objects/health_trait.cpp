/*
 * Works out an object's starting strength from the rules and keeps its hit points as whole numbers
 * between 0 and the maximum. Changes by amount or by percentage both end in setHitPoints, which
 * does the rounding and clamping. Restoring bypasses that path and checks the saved state itself.
 */
#include "sim/objects/health_trait.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/js_number.h"
#include "data/rules/rules.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

double healthStrength(const GameObject& obj, const data::Rules& rules) {
  double strength;
  if (obj.isTerrain()) {
    strength = rules.general.treeStrength;
  } else if (obj.isOverlay()) {
    const auto& overlay = static_cast<const Overlay&>(obj);
    strength = overlay.isBridge() ? rules.combatDamage.bridgeStrength : overlay.overlayRules().strength;
  } else if (obj.isTechno()) {
    strength = static_cast<const Techno&>(obj).technoRules().strength;
  } else {
    strength = 1;
  }
  if (!std::isfinite(strength)) strength = 1;
  // Strength is a whole number of at least 1: 250.9 becomes 250 and 0.5 becomes 1.
  return std::max(1.0, std::floor(strength));
}

HealthTrait::HealthTrait(double maxHitPoints) : maxHitPoints_(maxHitPoints), hitPoints_(maxHitPoints) {}

const StateTable<HealthTrait>& HealthTrait::stateTable() {
  using Field = StateField<HealthTrait>;
  static const std::array<Field, 2> fields = {
      Field::integer("maxHitPoints", &HealthTrait::maxHitPoints_, 1, kMaxSafeInteger),
      Field::integer("hitPoints", &HealthTrait::hitPoints_, 0, kMaxSafeInteger),
  };
  static const StateTable<HealthTrait> table{kHashName, "health trait", kStateVersion, fields};
  return table;
}

void HealthTrait::setHitPoints(double hitPoints) {
  // NaN would pass through floor and clamp unchanged, so it is turned into 0 first.
  if (std::isnan(hitPoints)) hitPoints = 0;
  hitPoints_ = std::clamp(std::floor(hitPoints), 0.0, maxHitPoints_);
}

void HealthTrait::setHealth(double percent) {
  double hitPoints = std::floor(maxHitPoints_ * percent / 100);
  // A positive percentage never rounds down to zero: 1 percent of 50 is 0.5, which becomes 1.
  if (percent > 0 && hitPoints < 1) hitPoints = 1;
  setHitPoints(hitPoints);
}

void HealthTrait::restoreState(const data::StateValue& state) {
  validateState(stateTable(), state);
  // The table checks each field's range alone, so the two are compared here, before anything is
  // written to the trait.
  if (std::get<double>(state.member("hitPoints")->value) > std::get<double>(state.member("maxHitPoints")->value)) {
    throw std::invalid_argument("Invalid health trait state: hitPoints");
  }
  sim::restoreState(stateTable(), *this, state);
}

}  // namespace kestrum::sim
