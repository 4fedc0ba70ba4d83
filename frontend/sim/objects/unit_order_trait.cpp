/*
 * Turns a techno's pending orders into running tasks, and saves, hashes and restores both. Orders
 * come in through addOrder, tick takes the first usable one and appends the tasks it produces, and
 * the task runner works on that list. Alongside runs an optional waypoint path shared between
 * units: each trait holds a shared pointer to it, while the path holds raw pointers back to its
 * units, so leaving must update both sides. Restoring needs a context whose lookups, order factory
 * and task restorers are already filled in.
 */
#include "sim/objects/unit_order_trait.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "sim/objects/entering/deploy.h"
#include "sim/objects/entering/enter_tasks.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/orders/order_tasks.h"
#include "sim/objects/tasks/callback_task.h"
#include "sim/objects/tasks/task.h"
#include "sim/objects/tasks/task_runner.h"
#include "sim/objects/tasks/wait_ticks_task.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

using data::StateValue;

// Answers the new waypoint's index. Links are indices rather than pointers, so they stay right
// when the vector grows: adding to a path of two sets waypoint 1's next to 2 and returns 2.
int WaypointPath::addWaypoint(Waypoint waypoint) {
  const int index = static_cast<int>(waypoints.size());
  if (!waypoints.empty()) waypoints.back().next = index;
  waypoints.push_back(std::move(waypoint));
  return index;
}

namespace {

// Doubles as the key by which a saved callback is recognised on restore, so changing the text
// makes states saved with the old label unrestorable.
constexpr std::string_view kResetGuardModeLabel = "resetGuardMode";

std::unique_ptr<Task> resetGuardModeTask() {
  return std::make_unique<CallbackTask>(
      [](GameObject& obj) {
        if (obj.isTechno()) static_cast<Techno&>(obj).resetGuardModeToIdle();
      },
      std::string(kResetGuardModeLabel));
}

}  // namespace

// The restorers capture the world by reference, so it must outlive the context. Registering again
// replaces the entries of the same names.
void addStandardTaskRestorers(UnitOrderRestoreContext& context, OrderWorld& world) {
  context.taskRestorers[std::string(WaitTicksTask::kTypeName)] = [](const StateValue& s) {
    return std::unique_ptr<Task>(WaitTicksTask::restore(s));
  };
  context.taskRestorers[std::string(CallbackTask::kTypeName)] = [](const StateValue& s) -> std::unique_ptr<Task> {
    // Only the guard-mode reset of the queue pause can be rebuilt: other
    // callbacks carry code, not state.
    const StateValue* label = s.member("label");
    // Answering nullptr makes restoreState report that the task cannot be restored, rather than
    // that its record is malformed.
    if (!label || !label->isString() || std::get<std::string>(label->value) != kResetGuardModeLabel) return nullptr;
    auto task = resetGuardModeTask();
    task->restoreBaseState(s);
    return task;
  };
  context.taskRestorers["CheerTask"] = [&world](const StateValue& s) {
    return std::unique_ptr<Task>(CheerTask::restore(world, s));
  };
  // For tasks with nothing to read beyond the base state: the task is made fresh by the given
  // function, then its base state is filled in from the record.
  auto plain = [](auto make) {
    return [make](const StateValue& s) -> std::unique_ptr<Task> {
      auto task = make();
      task->restoreBaseState(s);
      return task;
    };
  };
  context.taskRestorers["StopTask"] = plain([] { return std::make_unique<StopTask>(); });
  context.taskRestorers["DeployerTask"] = plain([&world] { return std::make_unique<DeployerTask>(world); });
  context.taskRestorers["DeployIntoBuildingTask"] =
      plain([&world] { return std::make_unique<DeployIntoBuildingTask>(world); });
  context.taskRestorers["UndeployTask"] = [&world](const StateValue& s) {
    return std::unique_ptr<Task>(UndeployTask::restore(world, s));
  };
  context.taskRestorers["UnloadTask"] = [&world](const StateValue& s) {
    return std::unique_ptr<Task>(UnloadTask::restore(world, s));
  };
  // The entering tasks name objects and cells: they resolve them through the
  // context's lookups, which must be set before this is called.
  const ObjectLookup findObject = context.findObject;
  // Both lookups are copied into the restorers, so replacing them in the context afterwards
  // doesn't reach the entries made here.
  const TileLookup findTile = context.findTile;
  context.taskRestorers["EnterBuildingTask"] = [&world, findObject, findTile](const StateValue& s) {
    return std::unique_ptr<Task>(EnterBuildingTask::restore(world, s, findObject, findTile));
  };
  // Both names go through one restore function, which gets the whole record.
  for (const char* name : {"EnterTransportTask", "EnterHospitalTask"}) {
    context.taskRestorers[name] = [&world, findObject, findTile](const StateValue& s) {
      return std::unique_ptr<Task>(EnterTransportTask::restore(world, s, findObject, findTile));
    };
  }
}

UnitOrderTrait::UnitOrderTrait(Techno& owner) : self(owner) {}

UnitOrderTrait::~UnitOrderTrait() = default;

namespace {

// Counts tasks already cancelled as well as those winding down, so a task that was cancelled but
// is still in the list is not taken for the current one.
bool isCancelling(const Task& task) {
  return task.status == TaskStatus::Cancelling || task.status == TaskStatus::Cancelled;
}

}  // namespace

bool UnitOrderTrait::addOrder(std::unique_ptr<Order> order, bool queued) {
  // Asked before anything is cleared, so an order that is swallowed leaves the pending orders and
  // tasks as they were, apart from what onAdd itself does.
  if (!order->onAdd(*this, queued)) return false;
  if (!queued) {
    // Must come before the push below, or the new order would be cleared with the old ones.
    clearOrders();
    // Tasks that never started go at once; running ones wind down.
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const std::unique_ptr<Task>& t) { return t->status == TaskStatus::NotStarted; }),
                tasks.end());
    // What remains has started, so it is cancelled and left in the list; tick still runs it, and
    // takes the new order because no task is current.
    cancelAllTasks();
  }
  // Taken before the pointer is moved; moving a unique_ptr doesn't move the order, so the
  // reference stays good for the listeners.
  Order& added = *order;
  orders.push_back({std::move(order), queued});
  const auto listeners = self.traits.filter<NotifyOrderPush>();
  for (NotifyOrderPush* listener : *listeners) listener->onPush(added, queued);
  return true;
}

void UnitOrderTrait::clearOrders() {
  orders.clear();
  leaveWaypointPath();
  self.resetGuardModeToIdle();
}

// Only the flag changes, not the order's place. With no pending orders this does nothing.
void UnitOrderTrait::unmarkNextQueuedOrder() {
  if (!orders.empty()) orders.front().queued = false;
}

std::vector<Order*> UnitOrderTrait::queuedOrders() const {
  std::vector<Order*> queued;
  for (const PendingOrder& p : orders) {
    if (p.queued) queued.push_back(p.order.get());
  }
  return queued;
}

Task* UnitOrderTrait::getCurrentTask() const {
  for (const auto& task : tasks) {
    if (!isCancelling(*task)) return task.get();
  }
  return nullptr;
}

// Tasks stay in the list, so code that needs them gone at once must use dropAll instead.
void UnitOrderTrait::cancelAllTasks() {
  for (const auto& task : tasks) task->cancel();
}

void UnitOrderTrait::addTask(std::unique_ptr<Task> task) { tasks.push_back(std::move(task)); }

void UnitOrderTrait::addTasks(TaskList more) {
  for (auto& task : more) tasks.push_back(std::move(task));
}

void UnitOrderTrait::addTaskToFront(std::unique_ptr<Task> task) { tasks.insert(tasks.begin(), std::move(task)); }

// The place is counted from the front of the list and not from getCurrentTask, so the new task
// goes second even when the first is being cancelled.
void UnitOrderTrait::addTaskNext(std::unique_ptr<Task> task) {
  tasks.insert(tasks.empty() ? tasks.end() : tasks.begin() + 1, std::move(task));
}

void UnitOrderTrait::dropTasksAfterCurrent() {
  Task* current = getCurrentTask();
  auto it =
      std::find_if(tasks.begin(), tasks.end(), [&](const std::unique_ptr<Task>& t) { return t.get() == current; });
  // With no current task the search looks for nullptr and finds nothing, so lists that are empty
  // or wholly cancelling are left alone.
  if (it == tasks.end()) return;
  tasks.erase(std::remove_if(it + 1, tasks.end(),
                             [](const std::unique_ptr<Task>& t) { return t->status == TaskStatus::NotStarted; }),
              tasks.end());
  // `it` stays valid: only tasks after it were erased.
  for (auto after = it + 1; after != tasks.end(); ++after) (*after)->cancel();
}

// Unlike clearOrders this leaves the guard mode alone, and the tasks are destroyed without cancel
// being called on them.
void UnitOrderTrait::dropAll() {
  orders.clear();
  tasks.clear();
  leaveWaypointPath();
}

Task* UnitOrderTrait::getTargetLinesTask() const {
  Task* task = getCurrentTask();
  // Goes down one level at a time to the first child not being cancelled. A task that asks for its
  // children's lines but has no such child is itself the answer.
  while (task && task->useChildTargetLines) {
    Task* child = nullptr;
    for (const auto& c : task->children) {
      if (!isCancelling(*c)) {
        child = c.get();
        break;
      }
    }
    if (!child) break;
    task = child;
  }
  return task;
}

void UnitOrderTrait::followWaypointPath(std::shared_ptr<WaypointPath> path, std::optional<int> index) {
  // Following the path it is already on changes only the index; adding the unit again would list
  // it twice.
  if (path != waypointPath) {
    leaveWaypointPath();
    waypointPath = std::move(path);
    if (waypointPath) waypointPath->units.push_back(&self);
  }
  currentWaypoint = index;
}

void UnitOrderTrait::leaveWaypointPath() {
  if (waypointPath) {
    auto& units = waypointPath->units;
    // Done before the pointer is released, since this unit may be the last owner and the list
    // would go with the path.
    units.erase(std::remove(units.begin(), units.end(), &self), units.end());
  }
  waypointPath.reset();
  currentWaypoint.reset();
}

// On a path linked 0 to 1 to 2, index 0 becomes 1 and then 2; at 2 there is no next, so the unit
// leaves the path. An index outside the list also ends in leaving.
void UnitOrderTrait::advanceWaypoint() {
  if (!waypointPath || !currentWaypoint) return;
  const auto& waypoints = waypointPath->waypoints;
  const int index = *currentWaypoint;
  if (index < 0 || index >= static_cast<int>(waypoints.size()) || !waypoints[index].next) {
    leaveWaypointPath();
    return;
  }
  currentWaypoint = waypoints[index].next;
}

void UnitOrderTrait::runTasks() { TaskRunner::tick(tasks, self); }

void UnitOrderTrait::onTick(Game& game) {
  (void)game;
  tick();
}

void UnitOrderTrait::tick() {
  if (!self.isSpawned) return;
  const bool hadTasks = !tasks.empty();
  // Sampled before the tasks run. A normal task that finishes during this tick therefore holds the
  // next order back until the following tick, while a list that was all cancelling lets an order
  // in on this one.
  const bool allCancelling = getCurrentTask() == nullptr;
  if (hadTasks) runTasks();

  if (!orders.empty() && (!hadTasks || allCancelling)) {
    while (!orders.empty()) {
      // Moved out of the list before it is processed, so this local owns the order until the end
      // of the pass and the list already starts with the one after it.
      PendingOrder pending = std::move(orders.front());
      orders.erase(orders.begin());
      Order& order = *pending.order;
      // A dropped order doesn't advance the waypoint; the loop goes straight on to the next
      // pending order.
      if (!order.isValid() || !order.isAllowed()) continue;
      TaskList produced = order.process();
      if (!produced.empty()) {
        // The pause goes in front of the order's own tasks: the list gains the 5-tick wait, then
        // the guard-mode reset, then what the order produced.
        if (pending.queued) {
          addTask(std::make_unique<WaitTicksTask>(kQueuedOrderWaitTicks));
          addTask(resetGuardModeTask());
        }
        addTasks(std::move(produced));
        // If there were tasks, the runner has already had its turn this tick, and running it again
        // would tick the remaining ones twice. The new tasks then start on the next tick.
        if (!hadTasks) runTasks();
      }
      // Reached even when the order produced no tasks. The break limits each tick to one processed
      // order.
      advanceWaypoint();
      break;
    }
  }

  if (orders.empty() && tasks.empty() && waypointPath) leaveWaypointPath();
}

void UnitOrderTrait::onChange(GameObject& object, Player* previousOwner, Game& game) {
  (void)object;
  (void)previousOwner;
  (void)game;
  resetForNewOwner();
}

// Tasks that have not started are cancelled here but stay in the list, whereas a non-queued
// addOrder erases them.
void UnitOrderTrait::resetForNewOwner() {
  clearOrders();
  cancelAllTasks();
}

// ---------------------------------------------------------------- state

namespace {

StateValue number(double v) { return StateValue{v}; }

StateValue targetState(const std::optional<Target>& target) { return captureTargetState(target); }

[[noreturn]] void invalid() { throw std::invalid_argument("Invalid unit order state"); }

const StateValue& member(const StateValue& object, std::string_view name) {
  const StateValue* value = object.member(name);
  if (!value) invalid();
  return *value;
}

// Both bounds are inclusive. The range test is written as a negated "inside" so that NaN, for
// which each comparison is false, is rejected too.
double integerIn(const StateValue& value, double min, double max) {
  if (!value.isNumber()) invalid();
  const double v = std::get<double>(value.value);
  if (!(v >= min && v <= max) || std::floor(v) != v) invalid();
  return v;
}

const StateValue::Array& arrayOf(const StateValue& value) {
  if (!value.isArray()) invalid();
  return std::get<StateValue::Array>(value.value);
}

std::optional<Target> restoreTarget(const StateValue& value, const UnitOrderRestoreContext& context) {
  // A saved null means the order had no target, which differs from a target object whose members
  // are null.
  if (std::holds_alternative<std::nullptr_t>(value.value)) return std::nullopt;
  if (!value.isObject()) invalid();
  Target target;
  const StateValue& id = member(value, "objectId");
  if (!std::holds_alternative<std::nullptr_t>(id.value)) {
    target.obj = context.findObject(integerIn(id, 1, kMaxSafeInteger));
    if (!target.obj) invalid();
  }
  const StateValue& rx = member(value, "rx");
  const StateValue& ry = member(value, "ry");
  // One non-null coordinate is enough to require both: rx 5 with ry null fails in integerIn, and
  // only null for both means no tile.
  if (!std::holds_alternative<std::nullptr_t>(rx.value) || !std::holds_alternative<std::nullptr_t>(ry.value)) {
    target.tile = context.findTile(integerIn(rx, 0, 65535), integerIn(ry, 0, 65535));
    if (!target.tile) invalid();
  }
  const StateValue& bridge = member(value, "bridgeId");
  if (!std::holds_alternative<std::nullptr_t>(bridge.value)) {
    target.bridge = context.findObject(integerIn(bridge, 1, kMaxSafeInteger));
    if (!target.bridge) invalid();
  }
  target.bridgeMode = static_cast<BridgeMode>(integerIn(member(value, "bridgeMode"), 0, 2));
  const StateValue& isOre = member(value, "isOre");
  if (!std::holds_alternative<bool>(isOre.value)) invalid();
  target.isOre = std::get<bool>(isOre.value);
  return target;
}

OrderType restoreOrderType(const StateValue& value) {
  const auto type = orderTypeFromNumber(value.isNumber() ? std::get<double>(value.value) : -1);
  if (!type) invalid();
  return *type;
}

}  // namespace

// Feeds the values in a fixed order, with each list preceded by its length and -1 where a target
// part, path or index is absent. Changing the order or the set of items changes the hash of an
// unchanged trait. Of the waypoint path only the number of waypoints counts.
std::uint32_t UnitOrderTrait::getHash() const {
  std::vector<HashItem> items;
  items.emplace_back("UnitOrderTrait");
  items.emplace_back(static_cast<double>(orders.size()));
  for (const PendingOrder& p : orders) {
    items.emplace_back(static_cast<double>(p.order->orderType));
    items.emplace_back(p.queued ? 1 : 0);
    const auto& target = p.order->target;
    items.emplace_back(target && target->obj ? static_cast<double>(target->obj->id) : -1.0);
    items.emplace_back(target && target->tile ? static_cast<double>(target->tile->rx) : -1.0);
    items.emplace_back(target && target->tile ? static_cast<double>(target->tile->ry) : -1.0);
  }
  items.emplace_back(static_cast<double>(tasks.size()));
  for (const auto& task : tasks) items.emplace_back(task->getHash());
  items.emplace_back(waypointPath ? static_cast<double>(waypointPath->waypoints.size()) : -1.0);
  items.emplace_back(currentWaypoint ? static_cast<double>(*currentWaypoint) : -1.0);
  return fnv32aStrings(std::span<const HashItem>(items));
}

// Objects are written as ids and absent parts as null, so restoring needs lookups to find them
// again. The member names are the ones restoreState asks for; the two must change together, along
// with the version.
StateValue UnitOrderTrait::captureState() const {
  StateValue::Object root;
  root.emplace_back("version", number(kStateVersion));
  StateValue::Array orderStates;
  for (const PendingOrder& p : orders) {
    StateValue::Object o;
    o.emplace_back("orderType", number(static_cast<double>(p.order->orderType)));
    o.emplace_back("target", targetState(p.order->target));
    o.emplace_back("queued", StateValue{p.queued});
    orderStates.push_back(StateValue{std::move(o)});
  }
  root.emplace_back("orders", StateValue{std::move(orderStates)});
  StateValue::Array taskStates;
  for (const auto& task : tasks) taskStates.push_back(task->getDeterministicState());
  root.emplace_back("tasks", StateValue{std::move(taskStates)});
  StateValue path;
  if (waypointPath) {
    StateValue::Object p;
    StateValue::Array units;
    for (const Techno* u : waypointPath->units) units.push_back(number(u->id));
    p.emplace_back("units", StateValue{std::move(units)});
    StateValue::Array waypoints;
    for (const Waypoint& w : waypointPath->waypoints) {
      StateValue::Object o;
      o.emplace_back("orderType", number(static_cast<double>(w.orderType)));
      o.emplace_back("target", targetState(w.target));
      o.emplace_back("terminal", StateValue{w.terminal});
      o.emplace_back("next", w.next ? number(*w.next) : StateValue{});
      waypoints.push_back(StateValue{std::move(o)});
    }
    p.emplace_back("waypoints", StateValue{std::move(waypoints)});
    path.value = std::move(p);
  }
  root.emplace_back("waypointPath", std::move(path));
  root.emplace_back("currentWaypoint", currentWaypoint ? number(*currentWaypoint) : StateValue{});
  return StateValue{std::move(root)};
}

// Reads in the order version, orders, tasks, path, current waypoint. Each part is checked before
// the trait's own fields are assigned at the end, so throwing anywhere before that point keeps the
// old state.
void UnitOrderTrait::restoreState(const StateValue& state, const UnitOrderRestoreContext& context) {
  if (!state.isObject()) invalid();
  const StateValue* version = state.member("version");
  if (!version || !version->isNumber()) invalid();
  if (std::get<double>(version->value) != kStateVersion) {
    throw std::invalid_argument(
        "Unsupported unit order state version: " + numberToString(std::get<double>(version->value)) +
        " (order restoration requires version 2)");
  }
  if (!context.orderFactory) invalid();

  // Everything is rebuilt aside and swapped in only when all of it resolved.
  std::vector<PendingOrder> newOrders;
  for (const StateValue& o : arrayOf(member(state, "orders"))) {
    if (!o.isObject()) invalid();
    const OrderType type = restoreOrderType(member(o, "orderType"));
    auto target = restoreTarget(member(o, "target"), context);
    const StateValue& queued = member(o, "queued");
    if (!std::holds_alternative<bool>(queued.value)) invalid();
    auto order = context.orderFactory->create(type, nullptr);
    // The order is tied to this unit and its target directly: onAdd is not asked again and no push
    // listener is told, since the order had already been accepted when it was saved.
    order->set(self, std::move(target));
    newOrders.push_back({std::move(order), std::get<bool>(queued.value)});
  }

  TaskList newTasks;
  for (const StateValue& t : arrayOf(member(state, "tasks"))) {
    const StateValue* type = t.isObject() ? t.member("type") : nullptr;
    if (!type || !type->isString()) throw std::invalid_argument("Invalid unit order task state");
    const std::string& name = std::get<std::string>(type->value);
    auto restorer = context.taskRestorers.find(name);
    if (restorer == context.taskRestorers.end()) {
      throw std::invalid_argument("Cannot restore unit order task " + name);
    }
    std::unique_ptr<Task> task;
    try {
      task = restorer->second(t);
    } catch (const std::invalid_argument&) {
      // Gives malformed task records one common message, whichever restorer refused them.
      // Exceptions of other kinds pass through unchanged.
      throw std::invalid_argument("Invalid unit order task state");
    }
    if (!task) throw std::invalid_argument("Cannot restore unit order task " + name);
    newTasks.push_back(std::move(task));
  }

  std::shared_ptr<WaypointPath> newPath;
  const StateValue& path = member(state, "waypointPath");
  // The saved text is the identity of a path: the first unit restored with a given text builds it,
  // and later ones with the same context pick up that object. A null path is never stored, so it
  // finds no entry and leaves newPath empty.
  const std::string pathKey = path.toJson();
  if (auto shared = context.sharedPaths.find(pathKey); shared != context.sharedPaths.end()) {
    newPath = shared->second;
  } else if (!std::holds_alternative<std::nullptr_t>(path.value)) {
    if (!path.isObject()) invalid();
    newPath = std::make_shared<WaypointPath>();
    for (const StateValue& id : arrayOf(member(path, "units"))) {
      if (!id.isNumber()) invalid();
      GameObject* unit = context.findObject(std::get<double>(id.value));
      if (!unit || !unit->isTechno()) {
        throw std::invalid_argument("Cannot restore unit order state: waypoint path unit is unresolved");
      }
      // The unit list comes from the saved ids, so a unit that later picks up the shared path must
      // not add itself again.
      newPath->units.push_back(static_cast<Techno*>(unit));
    }
    const auto& waypoints = arrayOf(member(path, "waypoints"));
    for (const StateValue& w : waypoints) {
      if (!w.isObject()) invalid();
      Waypoint waypoint;
      waypoint.orderType = restoreOrderType(member(w, "orderType"));
      waypoint.target = restoreTarget(member(w, "target"), context);
      const StateValue& terminal = member(w, "terminal");
      if (!std::holds_alternative<bool>(terminal.value)) invalid();
      waypoint.terminal = std::get<bool>(terminal.value);
      const StateValue& next = member(w, "next");
      if (!std::holds_alternative<std::nullptr_t>(next.value)) {
        // Checked against the saved array's size and not the waypoints built so far, because a
        // link usually points forward: with 3 waypoints, 0 to 2 are accepted.
        waypoint.next = static_cast<int>(integerIn(next, 0, static_cast<double>(waypoints.size()) - 1));
      }
      newPath->waypoints.push_back(std::move(waypoint));
    }
  }
  std::optional<int> newCurrent;
  const StateValue& current = member(state, "currentWaypoint");
  if (!std::holds_alternative<std::nullptr_t>(current.value)) {
    if (!current.isNumber()) invalid();
    const double index = std::get<double>(current.value);
    // An index without a path is refused, and testing the path first keeps its size from being
    // read through a null pointer.
    if (!newPath || !(index >= 0 && index < static_cast<double>(newPath->waypoints.size())) ||
        std::floor(index) != index) {
      throw std::invalid_argument("Cannot restore unit order state: current waypoint index is out of range");
    }
    newCurrent = static_cast<int>(index);
  }

  // Published only after the last check, so a rejected state leaves no path behind for other units
  // to pick up. For a path that was found in the map, emplace changes nothing.
  if (newPath) context.sharedPaths.emplace(pathKey, newPath);
  orders = std::move(newOrders);
  tasks = std::move(newTasks);
  waypointPath = std::move(newPath);
  currentWaypoint = newCurrent;
}

}  // namespace kestrum::sim
