#pragma once
// SuppressionTrait: infantry that was fired upon are suppressed for 30 ticks
// (their effective stance reads Prone while their stance is None). Fearless
// infantry do not get this trait.
//
// State: `ticksLeft` (0..30), hashed as "SuppressionTrait", ticksLeft;
// captured as { version 1, ticksLeft }.
#include <cstdint>

#include "sim/traits/notify.h"
#include "sim/traits/stateful_trait.h"
#include "sim/traits/trait.h"
#include "sim/traits/trait_state.h"

namespace kestrum::sim {

class SuppressionTrait : public Trait, public NotifyTick, public StatefulTrait {
 public:
  static constexpr std::string_view kHashName = "SuppressionTrait";
  static constexpr double kStateVersion = 1;
  static constexpr double kSuppressionTicks = 30;

  bool isSuppressed() const { return ticksLeft_ > 0; }
  double ticksLeft() const { return ticksLeft_; }
  // Fired upon: suppressed for the next 30 ticks.
  void suppress() { ticksLeft_ = kSuppressionTicks; }

  void onTick(Game& game) override;

  std::uint32_t getHash() const override { return hashState(stateTable(), *this); }
  std::string_view stateName() const override { return kHashName; }
  data::StateValue captureState() const override { return sim::captureState(stateTable(), *this); }
  void restoreState(const data::StateValue& state) override { sim::restoreState(stateTable(), *this, state); }

  static const StateTable<SuppressionTrait>& stateTable();

 private:
  double ticksLeft_ = 0;
};

}  // namespace kestrum::sim
