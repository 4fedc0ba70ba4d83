#pragma once
// Order: what a player asked one unit to do, checked against the unit and its
// target, that becomes the unit's tasks when its turn comes.
//
// Model
// - An order is created for one type by the order factory (order_factory.h),
//   then `set` (source, target) binds it to one unit and an optional target.
//   The selection it was created for (the units ordered together) stays
//   readable through `selection()`; it outlives the order's checks, which
//   run only while the action that made the order is processed.
// - `isValid` answers whether this kind of order fits this kind of unit and
//   target at all (an engineer and a capturable building); `isAllowed` whether
//   it may happen now (the cell is not hidden, movement is not disabled, the
//   building could be placed). Building orders from a selection tells the two
//   apart: a deploy that is valid but not allowed is announced as refused.
//   Both are asked again when the order's turn comes, and a false answer then
//   drops the order silently.
// - `onAdd` (unit orders, queued) runs before the order joins the unit's
//   list; returning false swallows it (it may have changed a running task
//   instead). `process` gives the tasks to run, or none.
// - Properties: `targetOptional` (default yes), `minimapAllowed` (yes),
//   `singleSelectionRequired` (no), `terminal` (no), `feedbackType` (None).
// - `captureState` is the order's part of the unit's saved order state:
//   { orderType, target } with the target as object id and cell (see
//   unit_order_trait.h for the resolving side).
#include <memory>
#include <optional>
#include <vector>

#include "data/rules/state_value.h"
#include "sim/objects/orders/order_type.h"
#include "sim/objects/target.h"
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class OrderSelection;
class OrderWorld;
class Techno;
class UnitOrderTrait;

// A target as saved state: null, or { objectId, rx, ry, bridgeId,
// bridgeMode, isOre } with null for what is absent.
data::StateValue captureTargetState(const std::optional<Target>& target);

class Order {
 public:
  Order(OrderType type, OrderWorld& world, const OrderSelection* selection);
  virtual ~Order();
  Order(const Order&) = delete;
  Order& operator=(const Order&) = delete;

  const OrderType orderType;
  bool targetOptional = true;
  bool minimapAllowed = true;
  bool singleSelectionRequired = false;
  bool terminal = false;
  OrderFeedbackType feedbackType = OrderFeedbackType::None;
  Techno* sourceObject = nullptr;
  std::optional<Target> target;

  Order& set(Techno& source, std::optional<Target> target);

  virtual bool isValid() const;
  virtual bool isAllowed() const;
  virtual TaskList process();
  virtual bool onAdd(UnitOrderTrait& unitOrders, bool queued);

  data::StateValue captureState() const;

  OrderWorld& world() const { return world_; }
  const OrderSelection* selection() const { return selection_; }

 protected:
  // The target's object, if any.
  GameObject* targetObject() const { return target ? target->obj : nullptr; }
  Tile* targetTile() const { return target ? target->tile : nullptr; }

 private:
  OrderWorld& world_;
  const OrderSelection* selection_;
};

}  // namespace kestrum::sim
