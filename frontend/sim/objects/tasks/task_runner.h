#pragma once
// TaskRunner: ticks a unit's task list once per tick.
//
// Ticking a list, one pass:
// - Repeatedly take the first task of the list not yet visited in this pass.
//   A task that has not started is started (Running, onStart), then a running
//   or cancelling task is ticked; a cancelled one counts as done; any other
//   status throws std::logic_error "Unhandled task status <n>".
// - A done task leaves the list (and is destroyed) and the pass goes on. A
//   task that is not done leaves the list not done: when it is blocking the
//   pass stops there; when it is not, it is marked visited and the pass goes
//   on, so non-blocking tasks run side by side with the ones after them.
// - The pass also stops as soon as the object is no longer spawned.
//
// Ticking a task: first its children as a list. If they are not all done and
// one of those left is blocking, or the object is no longer spawned, the task
// is not done. Otherwise it is done when it was already waiting for its
// children or its onTick returns true; with non-blocking children left it
// then waits for them (waitingForChildrenToFinish) instead. When done: onEnd,
// and the status becomes Cancelled if it was cancelling, else Finished.
//
// Errors (std::logic_error): "Attempted to start a task with status <n>",
// "Attempted tick on a non-started task".
//
// The runner allocates nothing per tick; what a task allocates is its own.
//
// A list being ticked owns its tasks: code that runs inside a tick (a task's
// onTick, a callback) stops another task by cancelling it, never by taking
// it out of the list, which would destroy it under the runner.
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class TaskRunner {
 public:
  // One pass over `tasks`; true when the list is done (nothing left in it).
  static bool tick(TaskList& tasks, GameObject& obj);

  static void startTask(Task& task, GameObject& obj);
  // True when the task is done (it has ended and left Running/Cancelling).
  static bool tickTask(Task& task, GameObject& obj);
};

}  // namespace kestrum::sim
