#pragma once
// CallbackTask: runs a function once, on its first tick, and is done. A task
// cancelled before its first tick does not run the function.
//
// A callback cannot be saved; the task types that issue one (an order's
// "reset the guard mode" step, for example) name it with a label, which the
// deterministic state carries so that two units with different pending
// callbacks hash differently.
#include <functional>
#include <string>

#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class CallbackTask : public Task {
 public:
  static constexpr std::string_view kTypeName = "CallbackTask";
  CallbackTask(std::function<void(GameObject&)> callback, std::string label = {})
      : callback_(std::move(callback)), label_(std::move(label)) {}

  std::string_view typeName() const override { return kTypeName; }
  bool onTick(GameObject& obj) override;
  const std::string& label() const { return label_; }

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  std::function<void(GameObject&)> callback_;
  std::string label_;
};

}  // namespace kestrum::sim
