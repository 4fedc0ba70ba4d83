/*
 * Resolves object ids into a selection, builds at most one order per selected unit from a request,
 * then filters the finished list as a group before handing each order to its unit. The steps keep
 * no state between calls: the selection carries the result of the first to the second, and the
 * returned list, owned by the caller, is moved into the third. Units that cannot obey simply yield
 * no order, so a short or empty list is a normal result. Group rules come last because they depend
 * on what the other units were given.
 */
#include "sim/turns/order_processing.h"

#include <algorithm>

#include "data/rules/techno_rules.h"
#include "sim/game/event_bus.h"
#include "sim/game/world.h"
#include "sim/objects/game_object.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::sim::turns {

namespace {

bool isDeployType(sim::OrderType type) {
  return type == sim::OrderType::Deploy || type == sim::OrderType::DeploySelected;
}

// The isTechno test must stay first, since the static_cast below does not check the type.
// buildOrders relies on this result for its own cast to Techno.
bool mayReceiveOrders(const GameObject& object, const Player& player) {
  if (!object.isTechno()) return false;
  const auto& techno = static_cast<const Techno&>(object);
  return techno.owner == &player && !techno.technoRules().spawned && !object.isDestroyed && !object.isCrashing &&
         !object.isDisposed && !techno.warpedOut;
}

// The order of `type` for `unit`, when it may be given now.
std::unique_ptr<Order> tryOrder(sim::OrderType type, Techno& unit, const OrderRequest& request,
                                const OrderSelection& selection, bool manySelected, const OrderFactory& factory,
                                bool* deployRefused = nullptr) {
  auto order = factory.create(type, &selection);
  // This exit comes before the refusal flag, so a type skipped because several objects are
  // selected is not reported as a refused deploy.
  if (order->singleSelectionRequired && manySelected) return nullptr;
  // The unit and target must be set before the order is asked whether it is valid and allowed.
  order->set(unit, request.target);
  const bool valid = order->isValid();
  if (valid && order->isAllowed()) return order;
  // The flag is set to true here but not cleared, so the caller initialises it. Fallback attempts
  // pass no flag, which keeps a refused Deploy among them silent.
  if (deployRefused && valid && isDeployType(type)) *deployRefused = true;
  return nullptr;
}

// Deployers are infantry that deploy in place.
bool isDeployed(const Techno& unit) {
  // The type test guards the cast to Infantry. Anything that is not infantry counts as not
  // deployed, whatever its rules say about deploying.
  return unit.type == data::ObjectType::Infantry && static_cast<const Infantry&>(unit).stance == StanceType::Deployed;
}

}  // namespace

void selectUnits(const World& world, const Player& player, std::span<const std::uint32_t> ids,
                 OrderSelection& selection) {
  std::vector<GameObject*> own;
  GameObject* foreign = nullptr;
  for (const auto id : ids) {
    if (!world.hasObjectId(id)) continue;
    GameObject* object = world.findObjectById(id);
    if (!object || object->isDestroyed || object->isCrashing || !object->isTechno()) continue;
    if (!static_cast<const Techno&>(*object).technoRules().selectable) continue;
    const bool owned = object->isTechno() && static_cast<const Techno&>(*object).owner == &player;
    if (owned) {
      // A repeated id is dropped while the order of first mention is kept: ids 7, 9, 7 give the
      // objects of 7 and 9.
      if (std::find(own.begin(), own.end(), object) == own.end()) own.push_back(object);
    } else {
      foreign = object;
    }
  }
  // When no id is usable, an empty list is set, so the call still replaces the earlier selection.
  selection.set(foreign ? std::vector<GameObject*>{foreign} : own);
}

std::vector<std::unique_ptr<Order>> buildOrders(const OrderSelection& selection, const Player& player,
                                                const OrderRequest& request, const OrderFactory& factory,
                                                EventBus& events) {
  std::vector<std::unique_ptr<Order>> orders;
  const auto selected = selection.getSelection();
  // Counts the whole selection, including objects that mayReceiveOrders refuses below. Two
  // selected objects of which one is crashing still count as many.
  const bool many = selected.size() > 1;
  for (GameObject* object : selected) {
    // The limit is on orders built, not on objects visited, so units that end up without an order
    // do not use it up.
    if (orders.size() >= kMaxOrdersPerAction) break;
    if (!mayReceiveOrders(*object, player)) continue;
    auto& unit = static_cast<Techno&>(*object);
    bool deployRefused = false;
    if (auto order = tryOrder(request.type, unit, request, selection, many, factory, &deployRefused)) {
      orders.push_back(std::move(order));
      continue;
    }
    // A refused deploy ends the work on this unit. Without the continue it would go on to the
    // fallbacks and might do something the player did not ask for.
    if (deployRefused) {
      events.dispatch(DeployNotAllowedEvent(unit));
      continue;
    }
    std::unique_ptr<Order> fallback;
    // The array order is the priority, as the first success ends the loop. The order created for
    // the target test is thrown away; tryOrder creates the one that is kept.
    for (const sim::OrderType type : kFallbackOrderTypes) {
      // Only the fallbacks whose need of a target matches the request.
      if (factory.create(type, &selection)->targetOptional != !request.target) continue;
      fallback = tryOrder(type, unit, request, selection, many, factory);
      if (fallback) break;
    }
    if (!fallback && request.target && request.type != sim::OrderType::Deploy) {
      fallback = tryOrder(sim::OrderType::Move, unit, request, selection, many, factory);
    }
    if (fallback) orders.push_back(std::move(fallback));
  }
  return orders;
}

std::size_t issueOrders(std::vector<std::unique_ptr<Order>> orders, const OrderRequest& request, CheerRules cheer,
                        EventBus& events) {
  // Deploy-selected: deploy the ones that are not deployed; all deployed, all undeploy.
  bool someUndeployed = false;
  for (const auto& order : orders) {
    if (order->orderType == sim::OrderType::DeploySelected && order->sourceObject->technoRules().deployer &&
        !isDeployed(*order->sourceObject))
      someUndeployed = true;
  }
  // The scan has to finish before anything is erased, because one undeployed unit decides the fate
  // of the others. With A deployed and B not, A's order is dropped and B deploys; with both
  // deployed, both orders stay.
  if (someUndeployed) {
    std::erase_if(orders, [](const std::unique_ptr<Order>& order) {
      return order->orderType == sim::OrderType::DeploySelected && order->sourceObject->technoRules().deployer &&
             isDeployed(*order->sourceObject);
    });
  }

  const bool hasCheer = std::any_of(orders.begin(), orders.end(),
                                    [](const auto& order) { return order->orderType == sim::OrderType::Cheer; });
  if (hasCheer) {
    // A missing cool-down pointer counts as not ready, so the cheers are removed. The comparison
    // is exact: 0.5 still blocks.
    const bool ready = cheer.cooldownTicks && *cheer.cooldownTicks == 0;
    if (ready) {
      *cheer.cooldownTicks = cheer.maximumCheerRate;
      events.dispatch(GameEvent(GameEventType::Cheer));
    } else {
      std::erase_if(orders, [](const auto& order) { return order->orderType == sim::OrderType::Cheer; });
    }
  }

  std::vector<UnitOrderTrait*> queued;
  std::size_t added = 0;
  for (auto& order : orders) {
    // The trait is looked up through the order, so this must happen before the order is moved away
    // on the next line.
    auto* trait = order->sourceObject->traits.find<UnitOrderTrait>();
    if (!trait || !trait->addOrder(std::move(order), request.queue)) continue;
    ++added;
    if (request.queue) queued.push_back(trait);
  }
  // Without the queue flag the list is empty, so waypoints are left alone.
  if (queued.empty()) return added;

  // Queue mode: one shared path of waypoints for the units ordered together,
  // unless they already follow different paths.
  std::shared_ptr<WaypointPath> path;
  // Units without a path do not stand in the way. Paths P, none, P lead to P, and the middle unit
  // joins it; P and Q return here before any waypoint is added, though the orders already queued
  // stay.
  for (const auto* trait : queued) {
    if (!trait->waypointPath) continue;
    if (path && trait->waypointPath != path) return added;
    path = trait->waypointPath;
  }
  if (!path) path = std::make_shared<WaypointPath>();
  Waypoint waypoint;
  // The waypoint keeps the requested type, even for units that received a fallback order.
  waypoint.orderType = request.type;
  waypoint.target = request.target;
  const int index = path->addWaypoint(waypoint);
  for (auto* trait : queued) {
    // Units already on this path are skipped; the others join at the index of the waypoint just
    // added.
    if (trait->waypointPath != path) trait->followWaypointPath(path, index);
  }
  return added;
}

}  // namespace kestrum::sim::turns
