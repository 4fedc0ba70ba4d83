#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/rules/object_rules.h"
#include "sim/objects/tasks/callback_task.h"
#include "sim/objects/tasks/task_runner.h"
#include "sim/objects/tasks/wait_ticks_task.h"
#include "sim/objects/techno.h"

namespace sim = kestrum::sim;
using kestrum::data::StateValue;
using sim::Task;
using sim::TaskList;
using sim::TaskRunner;
using sim::TaskStatus;

namespace {

// A task that logs what the runner does with it and is done after `ticks`
// ticks (never, with -1), or as soon as it is cancelled. The runner destroys
// a task that is done, so its last status is kept in `finalStatus`.
class LoggingTask : public Task {
 public:
  LoggingTask(std::string name, std::vector<std::string>& log, std::map<std::string, TaskStatus>& finalStatus,
              int ticks, bool blocking = true)
      : name_(std::move(name)), log_(log), finalStatus_(finalStatus), ticksLeft_(ticks) {
    this->blocking = blocking;
  }
  ~LoggingTask() override { finalStatus_[name_] = status; }
  std::string_view typeName() const override { return "LoggingTask"; }
  void onStart(sim::GameObject& obj) override {
    log_.push_back(name_ + ":start");
    if (onStartHook) onStartHook(obj);
  }
  bool onTick(sim::GameObject& obj) override {
    log_.push_back(name_ + (isCancelling() ? ":tick-cancelling" : ":tick"));
    if (onTickHook) onTickHook(obj);
    if (isCancelling()) return true;
    return ticksLeft_ >= 0 && --ticksLeft_ <= 0;
  }
  void onEnd(sim::GameObject&) override { log_.push_back(name_ + ":end"); }
  std::function<void(sim::GameObject&)> onStartHook, onTickHook;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::map<std::string, TaskStatus>& finalStatus_;
  int ticksLeft_;
};

struct Harness {
  kestrum::data::ObjectRules rules;
  sim::ObjectArt art;
  sim::PlainObject obj{sim::ObjectType::Vehicle, 1, "MTNK", rules, art};
  std::vector<std::string> log;
  std::map<std::string, TaskStatus> finalStatus;
  TaskList tasks;

  Harness() { obj.isSpawned = true; }

  LoggingTask& add(std::unique_ptr<LoggingTask> task) {
    auto& ref = *task;
    tasks.push_back(std::move(task));
    return ref;
  }
  std::unique_ptr<LoggingTask> make(std::string name, int ticks, bool blocking = true) {
    return std::make_unique<LoggingTask>(std::move(name), log, finalStatus, ticks, blocking);
  }
  std::vector<std::string> tickOnce() {
    log.clear();
    TaskRunner::tick(tasks, obj);
    return log;
  }
};

struct RunnerFixture : ::testing::Test, Harness {};

using Log = std::vector<std::string>;

TEST_F(RunnerFixture, BlockingChildHoldsTheParentsTickUntilItIsDone) {
  auto parent = make("P", 1);
  parent->addChild(make("C", 2));
  add(std::move(parent));
  add(make("Next", 1));

  // The parent is started and its child list ticked; the child starts there.
  EXPECT_EQ(tickOnce(), (Log{"P:start", "C:start", "C:tick"}));
  // The child ends, and in the same tick the parent's own tick runs and ends it;
  // the pass goes on to the next task.
  EXPECT_EQ(tickOnce(), (Log{"C:tick", "C:end", "P:tick", "P:end", "Next:start", "Next:tick", "Next:end"}));
  EXPECT_TRUE(tasks.empty());
}

TEST_F(RunnerFixture, NonBlockingChildRunsBesideItsParentWhichThenWaitsForIt) {
  auto parent = make("P", 1);
  parent->addChild(make("C", 3, /*blocking=*/false));
  auto& p = add(std::move(parent));

  EXPECT_EQ(tickOnce(), (Log{"P:start", "C:start", "C:tick", "P:tick"}));
  EXPECT_TRUE(p.waitingForChildrenToFinish);
  EXPECT_EQ(p.status, TaskStatus::Running);
  // Waiting: the parent's onTick is not called again.
  EXPECT_EQ(tickOnce(), (Log{"C:tick"}));
  EXPECT_EQ(tickOnce(), (Log{"C:tick", "C:end", "P:end"}));
  EXPECT_TRUE(tasks.empty());
}

TEST_F(RunnerFixture, NonBlockingTopLevelTasksRunSideBySideUpToTheFirstBlockingOne) {
  add(make("N", 2, /*blocking=*/false));
  add(make("B", -1));
  add(make("After", 1));
  EXPECT_EQ(tickOnce(), (Log{"N:start", "N:tick", "B:start", "B:tick"}));
  EXPECT_EQ(tickOnce(), (Log{"N:tick", "N:end", "B:tick"}));
  EXPECT_EQ(tasks.size(), 2u);
}

TEST_F(RunnerFixture, CancellingCancelsTheChildrenAndEndsCancelled) {
  auto parent = make("P", -1);
  parent->addChild(make("C", -1));
  auto& p = add(std::move(parent));
  tickOnce();
  Task& child = *p.children.front();

  p.cancel();
  EXPECT_EQ(p.status, TaskStatus::Cancelling);
  EXPECT_EQ(child.status, TaskStatus::Cancelling);
  // Each winds down in its own tick and ends Cancelled, not Finished.
  EXPECT_EQ(tickOnce(), (Log{"C:tick-cancelling", "C:end", "P:tick-cancelling", "P:end"}));
  EXPECT_TRUE(tasks.empty());
  EXPECT_EQ(finalStatus["P"], TaskStatus::Cancelled);
  EXPECT_EQ(finalStatus["C"], TaskStatus::Cancelled);
}

TEST_F(RunnerFixture, CancelBeforeStartAndNonCancellableTasks) {
  auto& early = add(make("Early", 1));
  early.cancel();
  EXPECT_EQ(early.status, TaskStatus::Cancelled);
  auto& stubborn = add(make("Stubborn", 2));
  stubborn.cancellable = false;
  tickOnce();  // "Early" counts as done without ever starting
  EXPECT_EQ(log, (Log{"Stubborn:start", "Stubborn:tick"}));
  stubborn.cancel();
  EXPECT_EQ(stubborn.status, TaskStatus::Running);
  EXPECT_EQ(tickOnce(), (Log{"Stubborn:tick", "Stubborn:end"}));
  EXPECT_EQ(finalStatus["Stubborn"], TaskStatus::Finished);
}

TEST_F(RunnerFixture, PassStopsOnceTheObjectIsNoLongerSpawned) {
  auto& first = add(make("First", 1, /*blocking=*/false));
  first.onTickHook = [](sim::GameObject& o) { o.isSpawned = false; };
  add(make("Second", 1));
  EXPECT_EQ(tickOnce(), (Log{"First:start", "First:tick", "First:end"}));
  EXPECT_EQ(tasks.size(), 1u);
  EXPECT_FALSE(TaskRunner::tick(tasks, obj));

  // A task whose own start takes the object out of the world is not ticked
  // in that pass, and stays in the list.
  tasks.clear();
  obj.isSpawned = true;
  auto& leaving = add(make("Leaving", 1));
  leaving.onStartHook = [](sim::GameObject& o) { o.isSpawned = false; };
  EXPECT_EQ(tickOnce(), (Log{"Leaving:start"}));
  EXPECT_EQ(leaving.status, TaskStatus::Running);
  EXPECT_EQ(tasks.size(), 1u);
}

TEST_F(RunnerFixture, RunnerMessages) {
  struct Case {
    const char* message;
    std::function<void(Harness&)> run;
  };
  const std::vector<Case> cases = {
      {"Attempted to start a task with status 1",
       [](Harness& f) {
         auto task = f.make("T", 1);
         TaskRunner::startTask(*task, f.obj);
         TaskRunner::startTask(*task, f.obj);
       }},
      {"Attempted tick on a non-started task",
       [](Harness& f) {
         auto task = f.make("T", 1);
         TaskRunner::tickTask(*task, f.obj);
       }},
      {"Unhandled task status 2",
       [](Harness& f) {
         f.add(f.make("T", 1)).status = TaskStatus::Finished;
         TaskRunner::tick(f.tasks, f.obj);
       }},
      {"Should't have any children before starting a task",
       [](Harness& f) {
         auto task = f.make("T", 1);
         task->addChild(f.make("C", 1));
         task->cancel();
       }},
  };
  for (const Case& c : cases) {
    Harness fixture;
    try {
      c.run(fixture);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(RunnerFixture, WaitTicksAndCallbackTasks) {
  tasks.push_back(std::make_unique<sim::WaitTicksTask>(3));
  int calls = 0;
  tasks.push_back(std::make_unique<sim::CallbackTask>([&](sim::GameObject&) { ++calls; }));
  TaskRunner::tick(tasks, obj);
  TaskRunner::tick(tasks, obj);
  EXPECT_EQ(calls, 0);
  TaskRunner::tick(tasks, obj);  // the wait runs out on its third tick; the callback follows at once
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(tasks.empty());

  // A cancelled wait ends on its next tick whatever is left of it.
  tasks.push_back(std::make_unique<sim::WaitTicksTask>(100));
  TaskRunner::tick(tasks, obj);
  tasks.front()->cancel();
  EXPECT_TRUE(TaskRunner::tick(tasks, obj));
}

TEST_F(RunnerFixture, DeterministicStateCoversStatusFlagsChildrenAndOwnFields) {
  sim::WaitTicksTask a(5), b(5);
  EXPECT_EQ(a.getHash(), b.getHash());
  b.blocking = false;
  EXPECT_NE(a.getHash(), b.getHash());
  b.blocking = true;
  b.addChild(std::make_unique<sim::WaitTicksTask>(1));
  EXPECT_NE(a.getHash(), b.getHash());

  // A wait task comes back from its record with the same state.
  TaskList list;
  list.push_back(std::make_unique<sim::WaitTicksTask>(5));
  TaskRunner::tick(list, obj);
  const StateValue state = list.front()->getDeterministicState();
  auto restored = sim::WaitTicksTask::restore(state);
  EXPECT_EQ(restored->status, TaskStatus::Running);
  EXPECT_EQ(restored->ticksLeft(), 4);
  EXPECT_EQ(restored->getHash(), list.front()->getHash());

  const std::vector<std::pair<const char*, const char*>> broken = {
      {R"({"type":"WaitTicksTask","status":1,"ticksLeft":1})", "Invalid task state: cancellable"},
      {R"({"type":"WaitTicksTask","status":7,"ticksLeft":1})", "Invalid task state: status"},
      {R"({"type":"MoveTask","status":1,"ticksLeft":1})", "Invalid task state: type"},
      {R"({"type":"WaitTicksTask","status":1})", "Invalid task state: ticksLeft"},
      {R"([1])", "Invalid task state: expected an object"},
  };
  for (const auto& [json, message] : broken) {
    try {
      sim::WaitTicksTask::restore(StateValue::parse(json));
      ADD_FAILURE() << "accepted " << json;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  // Every flag checks out but the children are missing: nothing is applied.
  sim::WaitTicksTask target(9);
  StateValue noChildren = a.getDeterministicState();
  auto& members = std::get<StateValue::Object>(noChildren.value);
  std::erase_if(members, [](const auto& m) { return m.first == "children"; });
  members[1].second = StateValue{1.0};
  EXPECT_THROW(target.restoreBaseState(noChildren), std::invalid_argument);
  EXPECT_EQ(target.status, TaskStatus::NotStarted);  // a refused record changes nothing
}

}  // namespace
