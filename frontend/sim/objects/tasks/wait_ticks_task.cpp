/*
 * Counts a wait down by one per tick and converts it to and from saved state, where the ticks
 * still left are the member this task adds.
 */
#include "sim/objects/tasks/wait_ticks_task.h"

#include <cmath>
#include <stdexcept>

namespace kestrum::sim {

bool WaitTicksTask::onTick(GameObject& obj) {
  (void)obj;
  if (isCancelling() || ticksLeft_ <= 0) return true;
  ticksLeft_ -= 1;
  // A wait of 5 answers true on its fifth tick; 1.5 goes to 0.5, then -0.5, so it takes two.
  return ticksLeft_ <= 0;
}

void WaitTicksTask::writeState(data::StateValue::Object& members) const {
  members.emplace_back("ticksLeft", data::StateValue{ticksLeft_});
}

std::unique_ptr<WaitTicksTask> WaitTicksTask::restore(const data::StateValue& state) {
  if (!state.isObject()) throw std::invalid_argument("Invalid task state: expected an object");
  const data::StateValue* ticks = state.member("ticksLeft");
  if (!ticks || !ticks->isNumber() || !std::isfinite(std::get<double>(ticks->value))) {
    throw std::invalid_argument("Invalid task state: ticksLeft");
  }
  auto task = std::make_unique<WaitTicksTask>(std::get<double>(ticks->value));
  task->restoreBaseState(state);
  return task;
}

}  // namespace kestrum::sim
