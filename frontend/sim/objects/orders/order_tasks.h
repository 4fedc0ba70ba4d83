#pragma once
// Small tasks that orders produce themselves.
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class OrderWorld;

// A task that works on one object (entering, capturing, repairing); a new
// order for the same object while the unit stands next to it is ignored.
class TargetedTask {
 public:
  virtual ~TargetedTask() = default;
  virtual const GameObject* workTarget() const = 0;
};

// Stop: resets a factory's rally point; the order that brought it already
// cancelled everything else.
class StopTask : public Task {
 public:
  std::string_view typeName() const override { return "StopTask"; }
  bool onTick(GameObject& object) override;
};

// Cheer: the infantry takes the Cheer stance (no moving, no attacking) for
// the length of the animation, then stands again.
class CheerTask : public Task {
 public:
  // The cheer animation's length; the art's sequence lengths are not read yet.
  static constexpr double kCheerTicks = 30;
  explicit CheerTask(OrderWorld& world) : world_(world) {}
  double ticksLeft = kCheerTicks;
  std::string_view typeName() const override { return "CheerTask"; }
  void onStart(GameObject& object) override;
  bool onTick(GameObject& object) override;
  void onEnd(GameObject& object) override;
  static std::unique_ptr<CheerTask> restore(OrderWorld& world, const data::StateValue& state);

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  OrderWorld& world_;
};

}  // namespace kestrum::sim
