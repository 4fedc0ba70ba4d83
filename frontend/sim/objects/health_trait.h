#pragma once
// HealthTrait: the hit points of a techno, overlay or terrain object.
//
// Model
// - maxHitPoints is fixed at creation (healthStrength gives it from the
//   rules: at least 1); hitPoints stays within 0..maxHitPoints.
// - getHealth is the percentage hitPoints / maxHitPoints * 100; setHealth
//   sets hit points from a percentage (map objects and morphs), rounded down
//   and kept within range (a positive percentage leaves at least 1 hit point).
// - Damage, healing and their events belong to combat; this trait is the
//   record they change.
// - State: hashed as "HealthTrait", maxHitPoints, hitPoints; captured as
//   { version 1, maxHitPoints, hitPoints }; a restore with hitPoints above
//   maxHitPoints is refused ("Invalid health trait state: hitPoints").
#include <cstdint>

#include "sim/traits/stateful_trait.h"
#include "sim/traits/trait.h"
#include "sim/traits/trait_state.h"

namespace kestrum::data {
struct ObjectRules;
class Rules;
}  // namespace kestrum::data

namespace kestrum::sim {

class GameObject;

// The strength an object's health trait starts from: the rules' Strength;
// terrain objects (trees) take [General] TreeStrength, bridge overlays
// [CombatDamage] BridgeStrength; never below 1.
double healthStrength(const GameObject& obj, const data::Rules& rules);

class HealthTrait : public Trait, public StatefulTrait {
 public:
  static constexpr std::string_view kHashName = "HealthTrait";
  static constexpr double kStateVersion = 1;

  explicit HealthTrait(double maxHitPoints);

  double maxHitPoints() const { return maxHitPoints_; }
  double hitPoints() const { return hitPoints_; }
  double getHealth() const { return hitPoints_ / maxHitPoints_ * 100; }
  void setHitPoints(double hitPoints);
  void setHealth(double percent);

  std::uint32_t getHash() const override { return hashState(stateTable(), *this); }
  std::string_view stateName() const override { return kHashName; }
  data::StateValue captureState() const override { return sim::captureState(stateTable(), *this); }
  void restoreState(const data::StateValue& state) override;

  static const StateTable<HealthTrait>& stateTable();

 private:
  double maxHitPoints_;
  double hitPoints_;
};

}  // namespace kestrum::sim
