#pragma once
// CrashableTrait: a unit that falls out of the sky instead of dying in place.
//
// Model
// - Combat starts a crash by setting the unit's isCrashing; from then on the
//   unit's tick runs this trait alone (Techno::update).
// - Only units with the Jumpjet or Aircraft locomotor can crash; for any other
//   the tick throws std::logic_error "Crashing logic not implemented for
//   locomotor <name>".
// - Each crashing tick: the first one dispatches ObjectCrashing; the unit
//   falls by its crash step (the rules' JumpjetCrash, in leptons per tick,
//   for both locomotors until movement gives aircraft a fall of their own);
//   position changes move it across cells like any move. When it reaches the
//   ground (or the deck of the bridge it is over, when it is on one) it lands
//   at that height and is destroyed; leaving the hard map bounds destroys it
//   too.
// - State: hashed as "CrashableTrait", crashingAnnounced; captured as
//   { version 1, crashingAnnounced }.
#include <cstdint>

#include "sim/traits/notify.h"
#include "sim/traits/stateful_trait.h"
#include "sim/traits/trait.h"
#include "sim/traits/trait_state.h"

namespace kestrum::data {
enum class LocomotorType : std::int8_t;
}

namespace kestrum::sim {

class Unit;

std::string_view locomotorName(data::LocomotorType type);

class CrashableTrait : public Trait, public NotifyTick, public StatefulTrait {
 public:
  static constexpr std::string_view kHashName = "CrashableTrait";
  static constexpr double kStateVersion = 1;

  explicit CrashableTrait(Unit& self) : self_(self) {}

  bool crashingAnnounced() const { return crashingAnnounced_; }
  // Leptons per tick.
  double crashStep() const;

  void onTick(Game& game) override;

  std::uint32_t getHash() const override { return hashState(stateTable(), *this); }
  std::string_view stateName() const override { return kHashName; }
  data::StateValue captureState() const override { return sim::captureState(stateTable(), *this); }
  void restoreState(const data::StateValue& state) override { sim::restoreState(stateTable(), *this, state); }

  static const StateTable<CrashableTrait>& stateTable();

 private:
  Unit& self_;
  bool crashingAnnounced_ = false;
};

}  // namespace kestrum::sim
