/*
 * Every tick reports done, so a cancelled task or one with an empty callback still ends.
 */
#include "sim/objects/tasks/callback_task.h"

namespace kestrum::sim {

bool CallbackTask::onTick(GameObject& obj) {
  if (!isCancelling() && callback_) callback_(obj);
  return true;
}

void CallbackTask::writeState(data::StateValue::Object& members) const {
  members.emplace_back("label", data::StateValue{label_});
}

}  // namespace kestrum::sim
