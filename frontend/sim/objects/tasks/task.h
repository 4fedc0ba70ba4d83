#pragma once
// Task: one step of the work a unit performs tick by tick (move there, wait,
// attack that). Orders (what the player asked for) become tasks; the task
// runner (task_runner.h) drives them.
//
// Model
// - Life cycle: NotStarted -> Running -> (Cancelling ->) Finished or Cancelled.
//   Only the runner starts and ends a task; cancel() may be called by anyone.
// - `children` are sub-tasks, ticked as a list before the task itself. A
//   blocking child (the default) holds its parent's onTick until it is done;
//   non-blocking children run beside the parent, which, once its own onTick
//   says it is done, waits for them (waitingForChildrenToFinish) without
//   calling onTick again.
// - onStart / onTick / onEnd receive the object the task runs on. A task that
//   needs more of the world (the game, the map) takes it in its constructor.
//   onTick returns true when the task is done; while the status is Cancelling
//   it must wind down and return true as soon as it can.
// - The flags are part of the unit's hash: getDeterministicState gives the
//   type name, the status, every flag and the children's states, plus what a
//   task type adds through writeState. Task types that can come back from a
//   save also restore that record (restoreBaseState checks the common part).
// - A task holds no pointer to its parent; the list that holds it owns it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "data/rules/state_value.h"
#include "sim/objects/target.h"

namespace kestrum::sim {

class GameObject;
class Tile;

enum class TaskStatus : std::int8_t { NotStarted = 0, Running = 1, Finished = 2, Cancelling = 3, Cancelled = 4 };

// What the view draws as the line from a unit to where it is going.
struct TargetLinesConfig {
  std::optional<Target> target;
  std::vector<const Tile*> pathNodes;
  bool isAttack = false;
  bool isRecalc = false;
};

class Task;
using TaskList = std::vector<std::unique_ptr<Task>>;

class Task {
 public:
  virtual ~Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // The task type's name, as hashes and saves carry it ("WaitTicksTask").
  virtual std::string_view typeName() const = 0;

  TaskStatus status = TaskStatus::NotStarted;
  TaskList children;
  bool cancellable = true;
  bool blocking = true;
  bool waitingForChildrenToFinish = false;
  bool preventOpportunityFire = true;
  bool preventLanding = true;
  bool isAttackMove = false;
  bool useChildTargetLines = false;

  virtual void onStart(GameObject& obj) { (void)obj; }
  virtual bool onTick(GameObject& obj) = 0;
  virtual void onEnd(GameObject& obj) { (void)obj; }

  // A cancellable running task becomes Cancelling and cancels its children; a
  // cancellable task that has not started is Cancelled at once (it must not
  // have children yet: "Should't have any children before starting a task").
  // Other tasks are left as they are.
  virtual void cancel();
  bool isCancelling() const { return status == TaskStatus::Cancelling; }
  bool isRunning() const { return status == TaskStatus::Running; }
  // Finished or Cancelled.
  bool isDone() const { return status == TaskStatus::Finished || status == TaskStatus::Cancelled; }

  void addChild(std::unique_ptr<Task> child) { children.push_back(std::move(child)); }

  virtual std::optional<TargetLinesConfig> getTargetLinesConfig(const GameObject& obj) const {
    (void)obj;
    return std::nullopt;
  }

  // { type, status, the flags, children: [...], then writeState's members }.
  data::StateValue getDeterministicState() const;
  // fnv32aStrings over "Task" and the deterministic state.
  std::uint32_t getHash() const;

  // Checks and applies the common part of a captured task (status and flags;
  // the children are restored by whoever restores the tree). Throws
  // std::invalid_argument "Invalid task state: <member>" and changes nothing
  // when the record does not fit.
  void restoreBaseState(const data::StateValue& state);

 protected:
  Task() = default;
  // A task type's own fields, appended to its deterministic state.
  virtual void writeState(data::StateValue::Object& members) const { (void)members; }

 private:
  friend class TaskRunner;
  bool visited_ = false;  // set during one pass over the list that holds the task
};

std::string_view taskStatusName(TaskStatus status);

}  // namespace kestrum::sim
