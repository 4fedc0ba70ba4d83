#pragma once
// UnitOrderTrait: a techno's pending orders and the tasks it runs. It is the
// first trait of every techno, so it ticks before any other.
//
// Model
// - `orders`: pending orders, the first is next; each remembers whether it
//   was added in queue mode (those are `queuedOrders`).
// - `tasks`: the top-level tasks, run through the task runner each tick.
// - `waypointPath`: the path shared by the units ordered together in queue
//   mode ({ units, waypoints }); `currentWaypoint` is this unit's place on it.
//   A unit leaves the path (and the path's unit list) when its orders are
//   cleared or when nothing is left to do.
//
// Adding an order (`addOrder`): the order's onAdd may swallow it; a
// non-queued order clears the pending orders, the waypoint path and the guard
// mode, drops the tasks that have not started and cancels the others.
//
// The tick: the tasks run first. Pending orders are taken only when the unit
// had no tasks or all were being cancelled; the first order that is still
// valid and allowed is processed, its tasks appended (a queued order's after
// a 5-tick wait and a guard-mode reset); invalid orders are dropped.
//
// Saved state (version 2): { version, orders: [{ orderType, target, queued }],
// tasks: [task states], waypointPath: null | { units: [ids], waypoints:
// [{ orderType, target, terminal, next }] }, currentWaypoint: null | index }.
// Restoring is strict and all-or-nothing: see restoreState.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/rules/state_value.h"
#include "sim/objects/orders/order.h"
#include "sim/objects/orders/order_type.h"
#include "sim/traits/notify.h"
#include "sim/traits/trait.h"

namespace kestrum::sim {

class OrderFactory;
class OrderWorld;
class Task;
class Techno;

// Traits of a techno told of every order added to it (after it joined).
class NotifyOrderPush {
 public:
  virtual ~NotifyOrderPush() = default;
  virtual void onPush(Order& order, bool queued) = 0;
};

struct Waypoint {
  OrderType orderType = OrderType::Move;
  std::optional<Target> target;
  bool terminal = false;
  std::optional<int> next;  // index of the following waypoint
};

// Shared by the units that were ordered together in queue mode.
struct WaypointPath {
  std::vector<Techno*> units;
  std::vector<Waypoint> waypoints;
  // Appends a waypoint and links the previous last one to it.
  int addWaypoint(Waypoint waypoint);
};

// How a saved order state finds objects, cells, orders and tasks again.
struct UnitOrderRestoreContext {
  std::function<GameObject*(double id)> findObject;
  std::function<Tile*(double rx, double ry)> findTile;
  OrderFactory* orderFactory = nullptr;
  // Task type name -> a task rebuilt from its saved state. A type without a
  // restorer, or whose restorer answers nullptr, cannot be restored; a
  // restorer throws std::invalid_argument for a malformed record.
  std::map<std::string, std::function<std::unique_ptr<Task>(const data::StateValue&)>, std::less<>> taskRestorers;
  // Units that shared a waypoint path share it again: restored paths by
  // their saved text, filled as units are restored with one context.
  mutable std::map<std::string, std::shared_ptr<WaypointPath>> sharedPaths;
};

// Restorers for the tasks the order system itself creates: the queue pause
// (WaitTicksTask and the guard-mode reset CallbackTask), cheer, stop,
// deploying, undeploying, unloading, entering and boarding. A task with a
// movement child, or an undeploy that still has a move to hand on, cannot be
// restored until movement's tasks can. Set the context's lookups first.
void addStandardTaskRestorers(UnitOrderRestoreContext& context, OrderWorld& world);

class UnitOrderTrait : public Trait, public NotifyTick, public NotifyOwnerChange {
 public:
  static constexpr double kQueuedOrderWaitTicks = 5;
  static constexpr double kStateVersion = 2;

  explicit UnitOrderTrait(Techno& self);
  ~UnitOrderTrait() override;

  struct PendingOrder {
    std::unique_ptr<Order> order;
    bool queued = false;
  };

  Techno& self;
  std::vector<PendingOrder> orders;
  TaskList tasks;
  std::shared_ptr<WaypointPath> waypointPath;
  std::optional<int> currentWaypoint;

  // False when the order's onAdd swallowed it.
  bool addOrder(std::unique_ptr<Order> order, bool queued);
  // Pending orders, this unit's waypoint path and its guard mode.
  void clearOrders();
  // The first pending order no longer counts as queued (the next one runs
  // without the queue pause).
  void unmarkNextQueuedOrder();
  std::vector<Order*> queuedOrders() const;

  bool hasTasks() const { return !tasks.empty(); }
  bool isIdle() const { return tasks.empty() && orders.empty(); }
  // The first task that is not being cancelled, or nullptr.
  Task* getCurrentTask() const;
  void cancelAllTasks();
  void addTask(std::unique_ptr<Task> task);
  void addTasks(TaskList more);
  void addTaskToFront(std::unique_ptr<Task> task);
  // Inserted after the first task (or first, when there is none).
  void addTaskNext(std::unique_ptr<Task> task);
  const TaskList& getTasks() const { return tasks; }
  // Drops every task after the current one (tasks not started are dropped,
  // running ones cancelled).
  void dropTasksAfterCurrent();
  // Before a forced teleport: orders and tasks are dropped at once.
  void dropAll();
  // The task whose target line is drawn: the current task, descending into
  // its children while it draws theirs.
  Task* getTargetLinesTask() const;

  // Joins `path` (leaving any other) with this unit's place at `index`.
  void followWaypointPath(std::shared_ptr<WaypointPath> path, std::optional<int> index);

  void onTick(Game& game) override;
  void onChange(GameObject& object, Player* previousOwner, Game& game) override;
  // A new owner: the orders are cleared and the tasks cancelled.
  void resetForNewOwner();
  // The tick without the game (the unit order tick reads nothing else).
  void tick();

  std::uint32_t getHash() const override;
  data::StateValue captureState() const;
  // Throws std::invalid_argument with the part's message; a rejected state
  // leaves the trait unchanged.
  void restoreState(const data::StateValue& state, const UnitOrderRestoreContext& context);

 private:
  void leaveWaypointPath();
  void advanceWaypoint();
  void runTasks();
};

}  // namespace kestrum::sim
