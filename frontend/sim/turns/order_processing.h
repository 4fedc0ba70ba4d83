#pragma once
// From a SelectUnits or OrderUnits action to the units' orders.
//
// Model
// - selectUnits: the player's own objects among the ids become the player's
//   order selection (in the order of the ids). When the ids also name an
//   object of another player, only the last such object is selected (the
//   player views an enemy). Ids that no longer exist, objects whose rules
//   are not Selectable and destroyed or crashing objects are left out.
// - buildOrders: for each unit of the selection that the player owns and
//   that is not a spawned child (Spawned), destroyed, crashing, disposed or
//   warped out, an order of the requested type, kept when it is valid and
//   allowed. A deploy that is valid but not allowed is announced
//   (DeployNotAllowed) and dropped. Otherwise the fallback types are tried
//   in order (Occupy, Dock, Attack, Capture, Repair, EnterTransport,
//   PlaceBomb, DetonateBomb, Deploy, Gather): the first whose need of a
//   target matches the request (an order that needs a target for a request
//   with one, one that does not for a request without) and that is valid and
//   allowed. Failing all, a request with a target that was not Deploy
//   becomes a Move when that is valid and allowed. Types that need a single
//   selected unit are passed over when more are selected. At most 128 orders.
// - issueOrders applies what holds between the orders of one action:
//   deploy-selected (the deployers not yet deployed deploy; when all are
//   deployed, all undeploy), the cheer cool-down (cheers pass only at 0,
//   which then becomes `MaximumCheerRate` ticks, with one Cheer event), each
//   order joining its unit's queue (appended with the queue flag, replacing
//   otherwise), and in queue mode the shared waypoint path: when the units
//   share at most one path, the new waypoint is appended to it (a new path
//   when there is none) and every unit follows it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/objects/orders/order.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/selection/order_selection.h"

namespace kestrum::sim {
class EventBus;
class GameObject;
class Player;
class World;
}  // namespace kestrum::sim

namespace kestrum::sim::turns {

inline constexpr std::size_t kMaxOrdersPerAction = 128;

void selectUnits(const World& world, const Player& player, std::span<const std::uint32_t> ids,
                 OrderSelection& selection);

struct OrderRequest {
  sim::OrderType type = sim::OrderType::Move;
  std::optional<Target> target;
  bool queue = false;
};

std::vector<std::unique_ptr<Order>> buildOrders(const OrderSelection& selection, const Player& player,
                                                const OrderRequest& request, const OrderFactory& factory,
                                                EventBus& events);

struct CheerRules {
  double* cooldownTicks = nullptr;  // the player's cheer cool-down
  double maximumCheerRate = 0;
};

// Returns how many orders joined their units.
std::size_t issueOrders(std::vector<std::unique_ptr<Order>> orders, const OrderRequest& request, CheerRules cheer,
                        EventBus& events);

}  // namespace kestrum::sim::turns
