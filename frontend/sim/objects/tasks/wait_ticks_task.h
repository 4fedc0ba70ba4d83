#pragma once
// WaitTicksTask: waits a number of ticks. Each tick takes one off the counter;
// the task is done when the counter has run out, or at once when it is
// cancelled. A wait of 0 ticks ends on its first tick.
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class WaitTicksTask : public Task {
 public:
  static constexpr std::string_view kTypeName = "WaitTicksTask";
  explicit WaitTicksTask(double ticks) : ticksLeft_(ticks) {}

  std::string_view typeName() const override { return kTypeName; }
  bool onTick(GameObject& obj) override;
  double ticksLeft() const { return ticksLeft_; }

  // From getDeterministicState's record; throws std::invalid_argument
  // "Invalid task state: <member>".
  static std::unique_ptr<WaitTicksTask> restore(const data::StateValue& state);

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  double ticksLeft_;
};

}  // namespace kestrum::sim
