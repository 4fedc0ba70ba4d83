/*
 * Implements the short tasks behind the stop and cheer orders. The stop task finishes in its first
 * tick, while the cheer task holds a stance for a countdown that can be saved and restored.
 */
#include "sim/objects/orders/order_tasks.h"

#include <stdexcept>

#include "sim/objects/orders/rally_point_trait.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

bool StopTask::onTick(GameObject& object) {
  if (auto* rally = object.traits.find<RallyPointTrait>()) rally->reset();
  return true;
}

void CheerTask::onStart(GameObject& object) {
  (void)world_;
  if (object.isInfantry()) static_cast<Infantry&>(object).stance = StanceType::Cheer;
}

bool CheerTask::onTick(GameObject& object) {
  (void)object;
  if (isCancelling()) return true;
  ticksLeft -= 1;
  // Starting from 30, the thirtieth tick reaches 0 and ends the task.
  return ticksLeft <= 0;
}

void CheerTask::onEnd(GameObject& object) {
  if (!object.isInfantry()) return;
  auto& infantry = static_cast<Infantry&>(object);
  // A stance that something else set during the cheer is left alone.
  if (infantry.stance == StanceType::Cheer) infantry.stance = StanceType::None;
}

void CheerTask::writeState(data::StateValue::Object& members) const {
  members.emplace_back("ticksLeft", data::StateValue{ticksLeft});
}

std::unique_ptr<CheerTask> CheerTask::restore(OrderWorld& world, const data::StateValue& state) {
  const data::StateValue* ticks = state.member("ticksLeft");
  // The negated comparison also rejects NaN, which a plain `< 0` test would let through.
  if (!ticks || !ticks->isNumber() || !(std::get<double>(ticks->value) >= 0) ||
      std::get<double>(ticks->value) > kCheerTicks) {
    throw std::invalid_argument("Invalid task state: ticksLeft");
  }
  auto task = std::make_unique<CheerTask>(world);
  task->restoreBaseState(state);
  task->ticksLeft = std::get<double>(ticks->value);
  return task;
}

}  // namespace kestrum::sim
