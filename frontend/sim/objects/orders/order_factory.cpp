/*
 * Turns an order type into a new order of the class that implements it. Types that share a class
 * are passed on to its constructor, which keeps the variant in `orderType` for later decisions;
 * the remaining classes fix their type themselves. The caller owns the result and must bind it
 * with `set` before processing it, because the process methods read the source unit unchecked.
 */
#include "sim/objects/orders/order_factory.h"

#include <stdexcept>

#include "sim/objects/orders/orders.h"

namespace kestrum::sim {

std::unique_ptr<Order> OrderFactory::create(OrderType orderType, const OrderSelection* selection) const {
  switch (orderType) {
    case OrderType::Move:
    case OrderType::ForceMove:
      return std::make_unique<MoveOrder>(orderType, world_, selection);
    case OrderType::Attack:
    case OrderType::ForceAttack:
    // Bomb planting shares the attack's target and weapon checks and differs in demanding a weapon
    // that attaches a bomb.
    case OrderType::PlaceBomb:
      return std::make_unique<AttackOrder>(orderType, world_, selection);
    case OrderType::AttackMove:
      return std::make_unique<AttackMoveOrder>(world_, selection);
    case OrderType::Guard:
    case OrderType::GuardArea:
      return std::make_unique<GuardOrder>(orderType, world_, selection);
    case OrderType::Capture:
      return std::make_unique<CaptureOrder>(world_, selection);
    case OrderType::Occupy:
      return std::make_unique<OccupyOrder>(world_, selection);
    case OrderType::Deploy:
    case OrderType::DeploySelected:
      return std::make_unique<DeployOrder>(orderType, world_, selection);
    case OrderType::Stop:
      return std::make_unique<StopOrder>(world_, selection);
    case OrderType::Cheer:
      return std::make_unique<CheerOrder>(world_, selection);
    case OrderType::Dock:
      return std::make_unique<DockOrder>(world_, selection);
    case OrderType::Gather:
      return std::make_unique<GatherOrder>(world_, selection);
    case OrderType::Repair:
      return std::make_unique<RepairOrder>(world_, selection);
    case OrderType::Scatter:
      return std::make_unique<ScatterOrder>(world_, selection);
    case OrderType::EnterTransport:
      return std::make_unique<EnterTransportOrder>(world_, selection);
    case OrderType::DetonateBomb:
      return std::make_unique<DetonateBombOrder>(world_, selection);
  }
  // Reached only by a value outside the enumeration: 20 has no name, so the message ends in "20".
  throw std::invalid_argument("Unhandled order type " + orderTypeName(orderType));
}

}  // namespace kestrum::sim
