#pragma once
// OrderFactory: a fresh order of one type for the units of a selection.
// create throws std::invalid_argument "Unhandled order type ${name}" for a
// type it does not know (a number outside the order types).
#include <memory>

#include "sim/objects/orders/order.h"
#include "sim/objects/orders/order_type.h"

namespace kestrum::sim {

class OrderSelection;
class OrderWorld;

class OrderFactory {
 public:
  explicit OrderFactory(OrderWorld& world) : world_(world) {}
  // `selection` may be null (an order restored from a save knows none).
  std::unique_ptr<Order> create(OrderType orderType, const OrderSelection* selection) const;
  OrderWorld& world() const { return world_; }

 private:
  OrderWorld& world_;
};

}  // namespace kestrum::sim
