#include "sim/objects/tasks/task_runner.h"

#include <stdexcept>
#include <string>

#include "sim/objects/game_object.h"

namespace kestrum::sim {

namespace {

std::string statusNumber(TaskStatus status) { return std::to_string(static_cast<int>(status)); }

bool anyBlocking(const TaskList& tasks) {
  for (const auto& task : tasks) {
    if (task->blocking) return true;
  }
  return false;
}

bool allEnded(const TaskList& tasks) {
  for (const auto& task : tasks) {
    if (!task->isDone()) return false;
  }
  return true;
}

}  // namespace

void TaskRunner::startTask(Task& task, GameObject& obj) {
  if (task.status != TaskStatus::NotStarted) {
    throw std::logic_error("Attempted to start a task with status " + statusNumber(task.status));
  }
  task.status = TaskStatus::Running;
  task.onStart(obj);
}

bool TaskRunner::tickTask(Task& task, GameObject& obj) {
  if (task.status == TaskStatus::NotStarted) throw std::logic_error("Attempted tick on a non-started task");
  if (!task.children.empty()) {
    const bool childrenDone = tick(task.children, obj);
    if (!childrenDone && anyBlocking(task.children)) return false;
  }
  // Checked for every task, not only after children ran: the task's own
  // onStart may have taken the object out of the world in this same pass.
  if (!obj.isSpawned) return false;
  bool done = task.waitingForChildrenToFinish || task.onTick(obj);
  if (done && !task.children.empty() && !anyBlocking(task.children) && !allEnded(task.children)) {
    task.waitingForChildrenToFinish = true;
    done = false;
  }
  if (!done) return false;
  task.onEnd(obj);
  task.status = task.status == TaskStatus::Cancelling ? TaskStatus::Cancelled : TaskStatus::Finished;
  return true;
}

bool TaskRunner::tick(TaskList& tasks, GameObject& obj) {
  // Marks are cleared when the pass ends, however it ends, so the next pass
  // (and a pass over a list the task moves to) starts clean.
  struct ClearMarks {
    TaskList& tasks;
    ~ClearMarks() {
      for (const auto& task : tasks) task->visited_ = false;
    }
  } clearMarks{tasks};

  while (obj.isSpawned) {
    std::size_t index = 0;
    while (index < tasks.size() && tasks[index]->visited_) ++index;
    if (index == tasks.size()) break;
    Task* task = tasks[index].get();

    if (task->status == TaskStatus::NotStarted) startTask(*task, obj);
    bool done;
    switch (task->status) {
      case TaskStatus::Running:
      case TaskStatus::Cancelling:
        done = tickTask(*task, obj);
        break;
      case TaskStatus::Cancelled:
        done = true;
        break;
      default:
        throw std::logic_error("Unhandled task status " + statusNumber(task->status));
    }

    if (done) {
      // The task may have moved in the list while it ran (tasks added in
      // front of it): find it again rather than trusting the index.
      for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].get() == task) {
          tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
      continue;
    }
    if (task->blocking) break;
    task->visited_ = true;
  }
  return tasks.empty();
}

}  // namespace kestrum::sim
