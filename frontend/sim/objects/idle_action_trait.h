#pragma once
// IdleActionTrait: what an infantry unit does now and then while it stands
// idle, drawn from the game's generator (the choice changes the world: a
// wander is a move).
//
// Model
// - While the unit has tasks the cool-down is off ("infinity": `counting`
//   false). The first tick it has none, the cool-down is set to
//   floor(max(0, f - r * f * 0.5) * 15) ticks, f being the rules' idle action
//   frequency ([AudioVisual] IdleActionFrequency, in its stored form; at most
//   1 for cows) and r a random number.
// - Each further idle tick takes one off; when it reaches 0 an idle action is
//   due: a Fraidycat infantry with a random number above 0.5 wanders, a cow
//   with a random number above 0.5 wanders, anything else plays its idle
//   animation (idleAnimations counts them; the view plays one per step). Then
//   the cool-down is drawn again.
// - A wander is a short move avoiding slopes, made by `wander` (the movement
//   part supplies it through the factory's IdleAction slot, bound to its
//   game; without it a due wander does nothing).
// - State: hashed as "IdleActionTrait", counting, cooldown, idleAnimations;
//   captured as { version 1, counting, cooldown, idleAnimations }.
#include <cstdint>
#include <functional>

#include "sim/traits/notify.h"
#include "sim/traits/stateful_trait.h"
#include "sim/traits/trait.h"
#include "sim/traits/trait_state.h"

namespace kestrum::sim {

class Infantry;

class IdleActionTrait : public Trait, public NotifyTick, public StatefulTrait {
 public:
  static constexpr std::string_view kHashName = "IdleActionTrait";
  static constexpr double kStateVersion = 1;
  using Wander = std::function<void(Infantry& unit)>;

  IdleActionTrait(Infantry& self, Wander wander = {});

  bool counting() const { return counting_; }
  double cooldown() const { return cooldown_; }
  double idleAnimations() const { return idleAnimations_; }

  void onTick(Game& game) override;
  // The tick with the parts of the game it reads: whether the unit has tasks,
  // the generator's next number, the idle action frequency.
  void tick(bool hasTasks, const std::function<double()>& draw, double frequency);

  std::uint32_t getHash() const override { return hashState(stateTable(), *this); }
  std::string_view stateName() const override { return kHashName; }
  data::StateValue captureState() const override { return sim::captureState(stateTable(), *this); }
  void restoreState(const data::StateValue& state) override { sim::restoreState(stateTable(), *this, state); }

  static const StateTable<IdleActionTrait>& stateTable();

 private:
  void drawCooldown(const std::function<double()>& draw, double frequency);

  Infantry& self_;
  Wander wander_;
  bool counting_ = false;
  double cooldown_ = 0;
  double idleAnimations_ = 0;
};

}  // namespace kestrum::sim
