/*
 * Holds the base behaviour of orders and turns an order into saveable state. An order is built
 * with its type and world, then given its source and target through set, without which isValid and
 * isAllowed return false. captureState writes the type and hands the target to captureTargetState.
 */
#include "sim/objects/orders/order.h"

#include "sim/map/tile.h"
#include "sim/objects/game_object.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

Order::Order(OrderType type, OrderWorld& world, const OrderSelection* selection)
    : orderType(type), world_(world), selection_(selection) {}

Order::~Order() = default;

Order& Order::set(Techno& source, std::optional<Target> newTarget) {
  sourceObject = &source;
  target = std::move(newTarget);
  return *this;
}

bool Order::isValid() const { return sourceObject != nullptr && (targetOptional || target.has_value()); }

bool Order::isAllowed() const { return sourceObject != nullptr; }

TaskList Order::process() { return {}; }

bool Order::onAdd(UnitOrderTrait& unitOrders, bool queued) {
  (void)unitOrders;
  (void)queued;
  return true;
}

// No target gives a default StateValue. Otherwise the same members are written every time, with a
// default value for an absent object, tile or bridge, so the record keeps its shape.
data::StateValue captureTargetState(const std::optional<Target>& target) {
  using data::StateValue;
  StateValue state;
  if (!target) return state;
  auto number = [](double v) { return StateValue{v}; };
  StateValue::Object t;
  t.emplace_back("objectId", target->obj ? number(target->obj->id) : StateValue{});
  t.emplace_back("rx", target->tile ? number(target->tile->rx) : StateValue{});
  t.emplace_back("ry", target->tile ? number(target->tile->ry) : StateValue{});
  t.emplace_back("bridgeId", target->bridge ? number(target->bridge->id) : StateValue{});
  t.emplace_back("bridgeMode", number(static_cast<double>(target->bridgeMode)));
  t.emplace_back("isOre", StateValue{target->isOre});
  state.value = std::move(t);
  return state;
}

// The enum is stored as its number, so renumbering OrderType would change what existing saves
// mean. The source object is not part of the record.
data::StateValue Order::captureState() const {
  using data::StateValue;
  StateValue::Object members;
  members.emplace_back("orderType", StateValue{static_cast<double>(orderType)});
  members.emplace_back("target", captureTargetState(target));
  return StateValue{std::move(members)};
}

}  // namespace kestrum::sim
