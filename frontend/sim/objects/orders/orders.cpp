/*
 * Implements each kind of order as a set of checks followed by a conversion into tasks. The checks
 * start with the base class's, then look at the unit, the target and the answers of OrderWorld;
 * `process` relies on them having passed and dereferences source and target without testing again.
 * Work such as entering a building becomes a concrete task here, while walking, combat and economy
 * tasks are requested from the world and may be absent. Some orders take effect already in
 * `onAdd`, which then returns false so that they never join the unit's list.
 */
#include "sim/objects/orders/orders.h"

#include "data/rules/object_rules.h"
#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/game/event_bus.h"
#include "sim/objects/entering/deploy.h"
#include "sim/objects/entering/enter_tasks.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/orders/order_checks.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/orders/order_tasks.h"
#include "sim/objects/orders/rally_point_trait.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/tasks/task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::sim {

namespace {

// The world and movement factories may return nullptr; that becomes an empty list here, so no null
// task gets into a TaskList.
TaskList one(std::unique_ptr<Task> task) {
  TaskList tasks;
  if (task) tasks.push_back(std::move(task));
  return tasks;
}

// An object that is not a techno, such as a wall overlay, has no owner to compare and counts as
// not friendly.
bool friendly(const OrderWorld& world, const Techno& a, const GameObject& b) {
  const Techno* t = asTechno(&b);
  return t && world.areFriendly(a.owner, t->owner);
}

bool isNeutralOwned(const GameObject& object) {
  const Techno* t = asTechno(&object);
  return t && t->owner && t->owner->isNeutral();
}

// A missing tile or an ownerless unit counts as not shrouded, so callers need no null tests of
// their own.
bool shroudedFor(const OrderWorld& world, const Techno& unit, const Tile* tile) {
  return tile && unit.owner && world.isShrouded(*unit.owner, *tile);
}

const Building* asBuilding(const GameObject* object) {
  return object && object->isBuilding() ? static_cast<const Building*>(object) : nullptr;
}

// Objects without health answer 1 of 1 and therefore never count as damaged.
bool isDamaged(const OrderWorld& world, const GameObject& object) {
  const OrderWorld::Health h = world.healthOf(object);
  return h.hitPoints < h.maxHitPoints;
}

// A unit within sqrt(2) cells of the target's cell already stands next to it.
bool standsNextTo(const Techno& unit, const Target& target) {
  if (!unit.position.tile || !target.tile) return false;
  const double dx = unit.position.tile->rx - target.tile->rx;
  const double dy = unit.position.tile->ry - target.tile->ry;
  // Compares squared distances to avoid a root: a diagonal neighbour gives 1 + 1 = 2 and counts,
  // two cells in a straight line give 4 and do not. The same cell gives 0 and counts as well.
  return dx * dx + dy * dy <= 2;
}

// A capture, occupy or repair order for what the unit already works on while
// it stands next to it changes nothing.
bool repeatsCurrentWork(UnitOrderTrait& unitOrders, const Order& order) {
  if (!order.target || !order.target->obj || !order.sourceObject) return false;
  Task* current = unitOrders.getCurrentTask();
  // With no running task the cast yields null, as it does for a task that is not a TargetedTask,
  // and the new order is then kept.
  const auto* work = dynamic_cast<const TargetedTask*>(current);
  if (!work || work->workTarget() != order.target->obj) return false;
  return standsNextTo(*order.sourceObject, *order.target);
}

}  // namespace

// ---------------------------------------------------------------- Move

MoveOrder::MoveOrder(OrderType type, OrderWorld& world, const OrderSelection* selection)
    : Order(type, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Move;
}

bool MoveOrder::isValid() const {
  if (!Order::isValid() || !target || !target->tile) return false;
  const Techno& unit = *sourceObject;
  // A building takes a move in two senses only: as a new rally point, or as packing up and driving
  // off.
  if (unit.isBuilding() && !hasRallyPoint(unit) && !undeploys(unit)) return false;
  if (!unit.isTechno()) return false;
  if (const GameObject* obj = target->obj) {
    // Of the objects that can stand on the target cell, only walls and technos are accepted; a
    // move to a bare cell skips this block.
    if (!isWall(*obj) && !obj->isTechno()) return false;
    const Techno* other = asTechno(obj);
    // Keeps a group from being sent onto one of its own members, for instance when the player
    // clicks a tank that is itself selected. An order without a selection, as after loading a
    // save, skips this test.
    if (other && other->isUnit() && other->owner == unit.owner && selection() && selection()->contains(*other)) {
      return false;
    }
  }
  return true;
}

bool MoveOrder::isAllowed() const {
  if (!sourceObject) return false;
  const Techno& unit = *sourceObject;
  if (unit.isUnit() && isMovementDisabled(unit)) return false;
  // Shroud blocks the move only for units whose rules lack moveToShroud.
  if (shroudedFor(world(), unit, targetTile()) && !unit.technoRules().moveToShroud) return false;
  return true;
}

TaskList MoveOrder::process() {
  Techno& unit = *sourceObject;
  if (unit.isBuilding()) {
    // A building that undeploys packs up first and hands the move on to the
    // unit it becomes; a rally point move was handled when it was added.
    if (undeploys(unit)) return one(std::make_unique<UndeployTask>(world(), *target));
    return {};
  }
  MoveOptions options;
  options.closeEnough = world().rules().general.closeEnough;
  options.forced = forced();
  // Buildings have returned above, so the remaining technos are cast to Unit. When movement has no
  // task for the unit, the result is an empty list.
  return one(world().movement().createMoveTask(static_cast<Unit&>(unit), *target, options));
}

bool MoveOrder::onAdd(UnitOrderTrait& unitOrders, bool queued) {
  Techno& unit = *sourceObject;
  (void)unitOrders;
  // This comes before the `queued` test because setting a rally point needs no turn in the list:
  // it happens at once even for a queued order. The trait also takes precedence over undeploying,
  // so a building that has both keeps standing and moves its rally point.
  if (unit.isBuilding() && target && target->tile) {
    if (auto* rally = unit.traits.find<RallyPointTrait>()) {
      // The point is stored before the event goes out, so listeners reading the trait see the new
      // tile.
      rally->rallyPoint = target->tile;
      world().events().dispatch(RallyPointChangeEvent(unit, target->tile));
      return false;
    }
  }
  // A queued move must wait for the running one to finish, so it may not redirect it.
  if (queued) return true;
  // A unit already moving is pointed at the new target: the running move
  // goes on, what came after it and the pending orders are dropped.
  Task* current = unitOrders.getCurrentTask();
  if (auto* move = dynamic_cast<RetargetableMove*>(current)) {
    move->retarget(*target);
    unitOrders.dropTasksAfterCurrent();
    // This order has not joined the list yet, so clearing drops only older ones. Returning false
    // then keeps the same move from being walked a second time.
    unitOrders.clearOrders();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- Attack

AttackOrder::AttackOrder(OrderType type, OrderWorld& world, const OrderSelection* selection)
    : Order(type, world, selection) {
  targetOptional = false;
  feedbackType = type == OrderType::PlaceBomb ? OrderFeedbackType::SpecialAttack : OrderFeedbackType::Attack;
}

// Infantry with `c4` facing a building plants a charge whatever weapon it carries, unless the
// order is PlaceBomb. Source is read unchecked, so ask this only after Order::isValid or within
// `process`.
bool AttackOrder::isC4Attack() const {
  const GameObject* obj = targetObject();
  return sourceObject->isInfantry() && sourceObject->c4 && obj && obj->isBuilding() &&
         orderType != OrderType::PlaceBomb;
}

bool AttackOrder::isValid() const {
  if (!Order::isValid() || !target) return false;
  const Techno& unit = *sourceObject;
  const GameObject* obj = targetObject();
  // Only a forced attack may aim at a bare cell.
  if (!obj && !(forced() && target->tile)) return false;
  // Applies to forced attacks too: forcing lifts the friend test for charges but not the need for
  // a legal target.
  if (obj && !isLegalTarget(*obj)) return false;
  if (obj == &unit) return false;
  // A charge goes on a friendly building only when forced, as any attack.
  if (isC4Attack()) return forced() || !friendly(world(), unit, *obj);
  // Charge planting was settled above, so infantry with `c4` needs no weapon in its rules to
  // attack a building.
  if (!hasAttack(unit)) return false;
  const auto weapon = world().selectWeapon(unit, *target, forced());
  if (!weapon) return false;
  // Splits the two kinds of weapon between the order types. A unit whose chosen weapon attaches a
  // bomb fails as Attack and passes as PlaceBomb, which comes later in kFallbackOrderTypes.
  return orderType == OrderType::PlaceBomb ? weapon->isIvanBomb : !weapon->isIvanBomb;
}

bool AttackOrder::isAllowed() const {
  if (!sourceObject) return false;
  const Techno& unit = *sourceObject;
  if (isAttackDisabled(unit)) return false;
  // Buildings can force-fire into shroud; units cannot.
  if (forced() && !unit.isBuilding() && shroudedFor(world(), unit, targetTile())) return false;
  return true;
}

TaskList AttackOrder::process() {
  Techno& unit = *sourceObject;
  if (isC4Attack()) {
    // The cast to Building holds because isC4Attack has tested the target's kind.
    return one(std::make_unique<EnterBuildingTask>(world(), static_cast<Building&>(*target->obj), EnterVariant::C4));
  }
  // The weapon is chosen afresh instead of being kept from isValid, which returns only a yes or
  // no.
  const auto weapon = world().selectWeapon(unit, *target, forced());
  if (!weapon) return {};
  const DeferredTask kind = orderType == OrderType::PlaceBomb ? DeferredTask::PlaceBomb : DeferredTask::Attack;
  // `weapon` is a local, so the pointer is good only during this call; a task that needs the
  // choice later must copy it.
  return one(world().createDeferredTask(kind, unit, target, &*weapon));
}

// ---------------------------------------------------------------- AttackMove

AttackMoveOrder::AttackMoveOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::AttackMove, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Attack;
}

bool AttackMoveOrder::isValid() const {
  if (!Order::isValid() || !target || !target->tile) return false;
  const Techno& unit = *sourceObject;
  // The unit has to be able to do both halves of the order, so buildings with weapons are refused
  // along with unarmed units.
  return unit.isUnit() && hasAttack(unit) && !unit.technoRules().preventAttackMove;
}

bool AttackMoveOrder::isAllowed() const {
  if (!sourceObject) return false;
  const Techno& unit = *sourceObject;
  // Either stance limit is enough to refuse: deployed infantry cannot walk, and infantry in the
  // Paradrop stance cannot shoot.
  if (isMovementDisabled(unit) || isAttackDisabled(unit)) return false;
  return !(shroudedFor(world(), unit, targetTile()) && !unit.technoRules().moveToShroud);
}

TaskList AttackMoveOrder::process() {
  return one(world().createDeferredTask(DeferredTask::AttackMove, *sourceObject, target, nullptr));
}

// ---------------------------------------------------------------- Guard

GuardOrder::GuardOrder(OrderType type, OrderWorld& world, const OrderSelection* selection)
    : Order(type, world, selection) {
  // Guarding in place needs no target, whereas GuardArea needs the cell it is to guard.
  targetOptional = type == OrderType::Guard;
}

bool GuardOrder::isValid() const {
  if (!Order::isValid() || !sourceObject->isUnit()) return false;
  // A plain Guard stays valid even if a target happens to be set; only GuardArea looks at it.
  return orderType == OrderType::Guard || (target && target->tile);
}

TaskList GuardOrder::process() {
  Techno& unit = *sourceObject;
  if (orderType == OrderType::GuardArea) {
    // The guard fields are written before the task is requested, so they stay set even when the
    // world returns no task. `target->tile` is not null here because isValid demands it for
    // GuardArea.
    unit.guardMode = true;
    unit.guardArea = target->tile;
    return one(world().createDeferredTask(DeferredTask::GuardArea, unit, target, nullptr));
  }
  return one(world().createDeferredTask(DeferredTask::Guard, unit, target, nullptr));
}

// ---------------------------------------------------------------- Capture

CaptureOrder::CaptureOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::Capture, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Capture;
}

// Separates the two meanings of Capture: a vehicle thief aiming at a vehicle hijacks it, and every
// other pairing is judged as an engineer's capture. Both isValid and `process` ask this, so they
// agree on the branch.
bool CaptureOrder::isHijack() const {
  const GameObject* obj = targetObject();
  return sourceObject->isInfantry() && sourceObject->technoRules().vehicleThief && obj && obj->isVehicle();
}

bool CaptureOrder::isValid() const {
  if (!Order::isValid() || !target || !target->obj) return false;
  const Techno& unit = *sourceObject;
  const GameObject& obj = *target->obj;
  // Comes before the split because neither a hijack nor a capture may take something from oneself
  // or an ally.
  if (friendly(world(), unit, obj)) return false;
  if (isHijack()) {
    const Techno& vehicle = static_cast<const Techno&>(obj);
    // The vehicle's rules must permit both hijacking and being driven; one of them alone is not
    // enough.
    return isLegalTarget(obj) && vehicle.technoRules().hijackerAllowed && vehicle.technoRules().canBeDriven;
  }
  return canEngineerCapture(unit, obj, world());
}

bool CaptureOrder::isAllowed() const { return sourceObject && !isMovementDisabled(*sourceObject); }

TaskList CaptureOrder::process() {
  Techno& unit = *sourceObject;
  if (isHijack()) return one(world().createDeferredTask(DeferredTask::Hijack, unit, target, nullptr));
  // The cast relies on canEngineerCapture having accepted the target in isValid.
  return one(std::make_unique<EnterBuildingTask>(world(), static_cast<Building&>(*target->obj),
                                                 EnterVariant::EngineerCapture));
}

bool CaptureOrder::onAdd(UnitOrderTrait& unitOrders, bool queued) {
  (void)queued;
  // A repeated click on the building being worked on would otherwise restart the task; it is
  // swallowed whether queued or not.
  return !repeatsCurrentWork(unitOrders, *this);
}

// ---------------------------------------------------------------- Occupy

OccupyOrder::OccupyOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::Occupy, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Enter;
}

bool OccupyOrder::isValid() const {
  // asBuilding gives null for a missing object as well as for another kind, so this one test
  // covers both before the cast below.
  if (!Order::isValid() || !target || !asBuilding(target->obj)) return false;
  // The order is valid exactly when some way of entering applies; which one it is gets decided
  // again in `process`.
  return pickEnterVariant(*sourceObject, static_cast<const Building&>(*target->obj), world()).has_value();
}

bool OccupyOrder::isAllowed() const { return sourceObject && !isMovementDisabled(*sourceObject); }

TaskList OccupyOrder::process() {
  Building& building = static_cast<Building&>(*target->obj);
  const auto variant = pickEnterVariant(*sourceObject, building, world());
  if (!variant) return {};
  // A hospital is entered through the transport task, with its last argument true where boarding a
  // transport passes false. The other variants share the building task and differ only in the
  // variant handed over.
  if (*variant == EnterVariant::Hospital) {
    return one(std::make_unique<EnterTransportTask>(world(), building, true));
  }
  return one(std::make_unique<EnterBuildingTask>(world(), building, *variant));
}

bool OccupyOrder::onAdd(UnitOrderTrait& unitOrders, bool queued) {
  (void)queued;
  return !repeatsCurrentWork(unitOrders, *this);
}

// ---------------------------------------------------------------- Deploy

DeployOrder::DeployOrder(OrderType type, OrderWorld& world, const OrderSelection* selection)
    : Order(type, world, selection) {
  // Deploy demands a single selected unit, while DeploySelected serves a whole group; the checks
  // and tasks below are the same for both.
  singleSelectionRequired = type == OrderType::Deploy;
}

bool DeployOrder::isValid() const {
  if (!Order::isValid()) return false;
  return deployKind(*sourceObject) != DeployKind::None;
}

// Valid but not allowed is a meaningful answer for this order, as it leads to the refusal
// announcement, so keep passing conditions out of isValid.
bool DeployOrder::isAllowed() const { return sourceObject && canDeployNow(*sourceObject, world()); }

TaskList DeployOrder::process() { return one(createDeployTask(*sourceObject, world())); }

bool DeployOrder::onAdd(UnitOrderTrait& unitOrders, bool queued) {
  (void)unitOrders;
  (void)queued;
  Techno& unit = *sourceObject;
  switch (deployKind(unit)) {
    // Becoming the primary factory is instant and needs no task, so it happens here, even for a
    // queued order, and nothing joins the list.
    case DeployKind::PrimaryFactory:
      world().makePrimaryFactory(static_cast<Building&>(unit));
      world().events().dispatch(PrimaryFactoryChangeEvent(unit));
      return false;
    case DeployKind::Unload: {
      auto* transport = unit.traits.find<TransportTrait>();
      // A deploy given while the transport is already unloading widens that evacuation to everyone
      // aboard instead of adding a second unload. If it is not unloading, the order joins the list
      // like any other.
      if (transport && transport->unloading) {
        transport->evacuation = EvacuationMode::All;
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// ---------------------------------------------------------------- Stop

StopOrder::StopOrder(OrderWorld& world, const OrderSelection* selection) : Order(OrderType::Stop, world, selection) {}

bool StopOrder::isValid() const { return Order::isValid() && sourceObject->isTechno(); }

// The task is the same for units and buildings; it acts only on an object that has a rally point
// trait.
TaskList StopOrder::process() { return one(std::make_unique<StopTask>()); }

// ---------------------------------------------------------------- Cheer

CheerOrder::CheerOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::Cheer, world, selection) {}

bool CheerOrder::isValid() const {
  if (!Order::isValid() || !sourceObject->isInfantry()) return false;
  const StanceType stance = static_cast<const Infantry&>(*sourceObject).stance;
  // CheerTask overwrites the stance and ends in None, so a cheer from Deployed or Paradrop would
  // lose that state. Infantry already cheering is refused too, so the animation does not start
  // over.
  return stance == StanceType::None || stance == StanceType::Guard;
}

TaskList CheerOrder::process() { return one(std::make_unique<CheerTask>(world())); }

// ---------------------------------------------------------------- Dock

DockOrder::DockOrder(OrderWorld& world, const OrderSelection* selection) : Order(OrderType::Dock, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Enter;
}

bool DockOrder::isValid() const {
  if (!Order::isValid() || !target || !sourceObject->isUnit()) return false;
  const Building* building = asBuilding(target->obj);
  // A building that is not in the Ready state cannot be docked at, even by its owner.
  if (!building || building->buildStatus != BuildStatus::Ready || building->isDestroyed) return false;
  if (!friendly(world(), *sourceObject, *building)) return false;
  const auto& unitRules = sourceObject->technoRules();
  const auto& buildingRules = building->technoRules();
  // Any one of three links is enough: the unit's dock list names the building, a harvester meets a
  // refinery, or a vehicle meets a building with unitRepair.
  for (const std::string& dock : unitRules.dock) {
    if (dock == building->name) return true;
  }
  if (unitRules.harvester && buildingRules.refinery) return true;
  return buildingRules.unitRepair && sourceObject->isVehicle();
}

TaskList DockOrder::process() {
  return one(world().createDeferredTask(DeferredTask::Dock, *sourceObject, target, nullptr));
}

// ---------------------------------------------------------------- Gather

GatherOrder::GatherOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::Gather, world, selection) {
  targetOptional = false;
}

bool GatherOrder::isValid() const {
  // Ore is a property of the target itself, not an object on it, so `target->obj` is not
  // consulted.
  return Order::isValid() && target && target->isOre && sourceObject->isVehicle() &&
         sourceObject->technoRules().harvester;
}

// Unlike a move, gathering in shroud is refused even for units with moveToShroud.
bool GatherOrder::isAllowed() const { return sourceObject && !shroudedFor(world(), *sourceObject, targetTile()); }

TaskList GatherOrder::process() {
  return one(world().createDeferredTask(DeferredTask::Gather, *sourceObject, target, nullptr));
}

// ---------------------------------------------------------------- Repair

RepairOrder::RepairOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::Repair, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Repair;
}

bool RepairOrder::isValid() const {
  if (!Order::isValid() || !target || !isEngineer(*sourceObject)) return false;
  const Building* building = asBuilding(target->obj);
  if (!building || building->isDestroyed) return false;
  const auto& rules = building->technoRules();
  // A bridge hut is decided here alone: its own damage, its `repairable` rule and its owner play
  // no part, only whether the bridge has pieces to rebuild.
  if (rules.bridgeRepairHut) return world().canRepairBridgeAt(*building);
  if (!rules.repairable || !isDamaged(world(), *building)) return false;
  // Neutral buildings may be repaired as well, though areFriendly need not count them as friends.
  return friendly(world(), *sourceObject, *building) || isNeutralOwned(*building);
}

TaskList RepairOrder::process() {
  // Huts and damaged buildings get the same task and variant, so telling them apart is left to the
  // task.
  return one(
      std::make_unique<EnterBuildingTask>(world(), static_cast<Building&>(*target->obj), EnterVariant::EngineerRepair));
}

bool RepairOrder::onAdd(UnitOrderTrait& unitOrders, bool queued) {
  (void)queued;
  return !repeatsCurrentWork(unitOrders, *this);
}

// ---------------------------------------------------------------- Scatter

ScatterOrder::ScatterOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::Scatter, world, selection) {}

bool ScatterOrder::isValid() const { return Order::isValid() && sourceObject->isUnit(); }

bool ScatterOrder::isAllowed() const { return sourceObject && !isMovementDisabled(*sourceObject); }

TaskList ScatterOrder::process() {
  // No target is required for scattering, so `target` may be empty when it is passed on.
  return one(world().createDeferredTask(DeferredTask::Scatter, *sourceObject, target, nullptr));
}

// ---------------------------------------------------------------- EnterTransport

EnterTransportOrder::EnterTransportOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::EnterTransport, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::Enter;
}

bool EnterTransportOrder::isValid() const {
  if (!Order::isValid() || !target || !sourceObject->isUnit()) return false;
  Techno* transport = asTechno(target->obj);
  // Buildings are turned away here; a hospital is entered through OccupyOrder instead. The last
  // test stops a transport from boarding itself.
  if (!transport || !transport->isUnit() || transport == sourceObject) return false;
  const auto* trait = transport->traits.find<TransportTrait>();
  // Room is checked each time this is asked, so a transport that filled up while the order waited
  // makes it invalid.
  return trait && friendly(world(), *sourceObject, *transport) && trait->canFit(*sourceObject);
}

bool EnterTransportOrder::isAllowed() const { return sourceObject && !isMovementDisabled(*sourceObject); }

TaskList EnterTransportOrder::process() {
  return one(std::make_unique<EnterTransportTask>(world(), *asTechno(target->obj), false));
}

// ---------------------------------------------------------------- DetonateBomb

DetonateBombOrder::DetonateBombOrder(OrderWorld& world, const OrderSelection* selection)
    : Order(OrderType::DetonateBomb, world, selection) {
  targetOptional = false;
  feedbackType = OrderFeedbackType::SpecialAttack;
}

bool DetonateBombOrder::isValid() const {
  // The owner is tested before being dereferenced in the call. Whose object carries the bomb does
  // not matter, only that this unit's player planted it.
  return Order::isValid() && target && target->obj && sourceObject->owner &&
         world().hasDetonatableBomb(*target->obj, *sourceObject->owner);
}

TaskList DetonateBombOrder::process() {
  return one(world().createDeferredTask(DeferredTask::DetonateBomb, *sourceObject, target, nullptr));
}

}  // namespace kestrum::sim
