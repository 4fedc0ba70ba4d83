/*
 * Runs the idle countdown of an infantry unit, one step per game tick. onTick reads the task
 * state, generator and frequency from the game and passes them to tick, which stops, starts or
 * advances the count; drawCooldown sets each new wait. The random numbers come from the game's own
 * generator, so the number and order of draws must stay as they are.
 */
#include "sim/objects/idle_action_trait.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/js_number.h"
#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

namespace kestrum::sim {

IdleActionTrait::IdleActionTrait(Infantry& self, Wander wander) : self_(self), wander_(std::move(wander)) {}

const StateTable<IdleActionTrait>& IdleActionTrait::stateTable() {
  using Field = StateField<IdleActionTrait>;
  static const std::array<Field, 3> fields = {
      Field::flag("counting", &IdleActionTrait::counting_),
      Field::integer("cooldown", &IdleActionTrait::cooldown_, 0, kMaxSafeInteger),
      Field::integer("idleAnimations", &IdleActionTrait::idleAnimations_, 0, kMaxSafeInteger),
  };
  static const StateTable<IdleActionTrait> table{kHashName, "idle action trait", kStateVersion, fields};
  return table;
}

void IdleActionTrait::onTick(Game& game) {
  const auto* orders = self_.traits.find<UnitOrderTrait>();
  tick(
      orders && orders->hasTasks(), [&game] { return game.generateRandom(); },
      game.rules().audioVisual.idleActionFrequency);
}

void IdleActionTrait::drawCooldown(const std::function<double()>& draw, double frequency) {
  // With frequency 2 and r 0.5 a cow gets (1 - 0.25) * 15 = 11.25, so 11 ticks; other infantry get
  // 22.
  const double f = self_.technoRules().isCow ? std::min(frequency, 1.0) : frequency;
  const double r = draw();
  cooldown_ = std::floor(std::max(0.0, f - r * f * 0.5) * 15);
  counting_ = true;
}

void IdleActionTrait::tick(bool hasTasks, const std::function<double()>& draw, double frequency) {
  if (hasTasks) {
    counting_ = false;
    return;
  }
  if (!counting_) {
    drawCooldown(draw, frequency);
    return;
  }
  if (cooldown_ > 0) cooldown_ -= 1;
  if (cooldown_ > 0) return;
  const auto& rules = self_.technoRules();
  const bool mayWander = rules.fraidycat || rules.isCow;
  // The && order means a number is drawn here only for units that may wander.
  if (mayWander && draw() > 0.5) {
    if (wander_) wander_(self_);
  } else {
    idleAnimations_ += 1;
  }
  drawCooldown(draw, frequency);
}

}  // namespace kestrum::sim
