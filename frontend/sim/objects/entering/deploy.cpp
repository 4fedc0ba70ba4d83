/*
 * Decides what a deploy order means for an object, whether it may happen now, and which task
 * carries it out. One classification drives both the check and the task factory, so the two agree
 * on the kind. The tasks toggle an infantry stance, swap an object for its other form, or let
 * passengers out one at a time. They act on the world through its effects, movement and events,
 * and returning true from a tick ends the task. The undeploy and unload tasks also write their
 * progress to saved state and validate it when rebuilt.
 */
#include "sim/objects/entering/deploy.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/game/event_bus.h"
#include "sim/map/tile.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/orders/order_checks.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

namespace kestrum::sim {

// The order of the tests is the priority. A building that can undeploy does so even if it is also
// a factory, and a vehicle with passengers unloads before it can turn into a building. Empty
// garrisons, bunkers and transports fall through to the later tests.
DeployKind deployKind(const Techno& unit) {
  const auto& rules = unit.technoRules();
  if (unit.isBuilding()) {
    const auto& building = static_cast<const Building&>(unit);
    if (!rules.undeploysInto.empty()) return DeployKind::Undeploy;
    if (rules.factory != data::FactoryType::None) return DeployKind::PrimaryFactory;
    if (const auto* g = building.traits.find<GarrisonTrait>(); g && g->isOccupied()) return DeployKind::Evacuate;
    if (const auto* b = building.traits.find<TankBunkerTrait>(); b && b->isOccupied()) {
      return DeployKind::ReleaseBunker;
    }
    return DeployKind::None;
  }
  if (!unit.isUnit()) return DeployKind::None;
  if (const auto* t = unit.traits.find<TransportTrait>(); t && !t->isEmpty()) return DeployKind::Unload;
  if (unit.isVehicle() && !rules.deploysInto.empty()) return DeployKind::IntoBuilding;
  if (rules.deployer && (unit.isInfantry() || unit.isVehicle())) return DeployKind::Deployer;
  return DeployKind::None;
}

namespace {

const data::TechnoRules* deployBuildingRules(const Techno& unit, const data::Rules& rules) {
  const std::string& name = unit.technoRules().deploysInto;
  if (name.empty() || !rules.hasObject(name, ObjectType::Building)) return nullptr;
  return &rules.getBuilding(name);
}

// The name may belong to any of three object types; the first type that has it wins, vehicles
// before infantry before aircraft.
const data::TechnoRules* undeployUnitRules(const Techno& building, const data::Rules& rules) {
  const std::string& name = building.technoRules().undeploysInto;
  for (ObjectType type : {ObjectType::Vehicle, ObjectType::Infantry, ObjectType::Aircraft}) {
    if (rules.hasObject(name, type)) return &static_cast<const data::TechnoRules&>(rules.getObject(name, type));
  }
  return nullptr;
}

}  // namespace

bool canDeployNow(const Techno& unit, const OrderWorld& world) {
  switch (deployKind(unit)) {
    case DeployKind::None:
      return false;
    case DeployKind::Undeploy:
      // A building that is already being taken down is not Ready, so it cannot be ordered to
      // undeploy a second time.
      return static_cast<const Building&>(unit).buildStatus == BuildStatus::Ready &&
             undeployUnitRules(unit, world.rules()) != nullptr;
    case DeployKind::IntoBuilding: {
      const auto* building = deployBuildingRules(unit, world.rules());
      // The rules, owner and tile are tested first because the placement call dereferences all
      // three.
      return building && unit.owner && unit.position.tile &&
             world.canPlaceBuilding(*building, *unit.owner, *unit.position.tile, &unit);
    }
    case DeployKind::Deployer:
      return !isAttackDisabled(unit) || static_cast<const Infantry&>(unit).stance == StanceType::Deployed;
    default:
      // The remaining kinds need no further test: deployKind has already found the occupants or
      // the factory.
      return true;
  }
}

// Null does not always mean refusal: canDeployNow accepts PrimaryFactory, but that kind gets no
// task, so a caller has to handle it separately.
std::unique_ptr<Task> createDeployTask(Techno& unit, OrderWorld& world) {
  switch (deployKind(unit)) {
    case DeployKind::Undeploy:
      return std::make_unique<UndeployTask>(world, std::nullopt);
    case DeployKind::Evacuate:
      return std::make_unique<UnloadTask>(world, EvacuationSource::Garrison, false);
    case DeployKind::ReleaseBunker:
      return std::make_unique<UnloadTask>(world, EvacuationSource::Bunker, false);
    case DeployKind::Unload:
      return std::make_unique<UnloadTask>(world, EvacuationSource::Transport, false);
    case DeployKind::IntoBuilding:
      return std::make_unique<DeployIntoBuildingTask>(world);
    case DeployKind::Deployer:
      return std::make_unique<DeployerTask>(world);
    case DeployKind::PrimaryFactory:
    case DeployKind::None:
      break;
  }
  return nullptr;
}

// ---------------------------------------------------------------- deployers

bool DeployerTask::onTick(GameObject& object) {
  if (!object.isInfantry()) return true;
  auto& infantry = static_cast<Infantry&>(object);
  // The same task deploys and undeploys, finishing in a single tick.
  infantry.stance = infantry.stance == StanceType::Deployed ? StanceType::None : StanceType::Deployed;
  world_.events().dispatch(ObjectPairEvent(GameEventType::UnitDeployUndeploy, object));
  return true;
}

// ---------------------------------------------------------------- morphing

bool DeployIntoBuildingTask::onTick(GameObject& object) {
  if (isCancelling()) return true;
  auto& vehicle = static_cast<Vehicle&>(object);
  // The facing is set before the placement test, so it stays changed even when deployment is
  // refused.
  vehicle.direction = kDeployFacing;
  const auto* rules = deployBuildingRules(vehicle, world_.rules());
  Tile* tile = vehicle.position.tile;
  // Placement is tested again here because the map may have changed since the order was accepted.
  if (!rules || !tile || !vehicle.owner || !world_.canPlaceBuilding(*rules, *vehicle.owner, *tile, &vehicle)) {
    world_.events().dispatch(DeployNotAllowedEvent(vehicle));
    return true;
  }
  // Read before the morph so that the new object carries over the old one's value.
  const double value = vehicle.purchaseValue;
  replacement = world_.effects().morph(vehicle, *rules, *tile, 0);
  if (replacement) {
    replacement->purchaseValue = value;
    world_.events().dispatch(ObjectMorphEvent(vehicle, *replacement));
  }
  return true;
}

UndeployTask::UndeployTask(OrderWorld& world, std::optional<Target> moveTo)
    : world_(world), moveTo_(std::move(moveTo)) {}

// From here on, each way out of onTick that does not produce a replacement must put the status
// back to Ready.
void UndeployTask::onStart(GameObject& object) { static_cast<Building&>(object).buildStatus = BuildStatus::BuildDown; }

bool UndeployTask::onTick(GameObject& object) {
  auto& building = static_cast<Building&>(object);
  if (isCancelling()) {
    building.buildStatus = BuildStatus::Ready;
    return true;
  }
  // With 3 ticks left, two calls return false and the third goes on to the morph. Cancelling works
  // until then, since it is tested first.
  if (--ticksLeft_ > 0) return false;
  const auto* rules = undeployUnitRules(building, world_.rules());
  Tile* tile = building.centerTile ? building.centerTile : building.position.tile;
  if (!rules || !tile) {
    building.buildStatus = BuildStatus::Ready;
    return true;
  }
  const double value = building.purchaseValue;
  replacement = world_.effects().morph(building, *rules, *tile, 180);
  // A failed morph leaves the building standing and usable, and the pending move is dropped with
  // the task.
  if (!replacement) {
    building.buildStatus = BuildStatus::Ready;
    return true;
  }
  replacement->purchaseValue = value;
  world_.events().dispatch(ObjectMorphEvent(building, *replacement));
  // The move the building was given passes to the unit it became.
  if (moveTo_ && replacement->isUnit()) {
    // This runs after the morph because the move task needs the new unit. If no move can be made,
    // or the unit takes no orders, it stays where it appeared.
    MoveOptions options;
    options.closeEnough = world_.rules().general.closeEnough;
    if (auto move = world_.movement().createMoveTask(static_cast<Unit&>(*replacement), *moveTo_, options)) {
      if (auto* orders = replacement->traits.find<UnitOrderTrait>()) orders->addTask(std::move(move));
    }
  }
  return true;
}

// ---------------------------------------------------------------- unloading

UnloadTask::UnloadTask(OrderWorld& world, EvacuationSource source, bool hard)
    : world_(world), source_(source), hard_(hard) {}

// The mode is chosen once, from the passengers aboard at the start. A gunner transport holding one
// passenger gets All; with two it gets OnlyPassengers, and that does not change as they leave.
void UnloadTask::onStart(GameObject& object) {
  if (source_ != EvacuationSource::Transport) return;
  auto& transport = object.traits.get<TransportTrait>();
  transport.unloading = true;
  const bool gunnerAlone = transport.isGunner() && transport.passengers.size() == 1;
  transport.evacuation = gunnerAlone ? EvacuationMode::All : EvacuationMode::OnlyPassengers;
}

// Undoes onStart. The trait is looked up with a null check, so an object without it is passed
// over.
void UnloadTask::onEnd(GameObject& object) {
  if (source_ != EvacuationSource::Transport) return;
  if (auto* transport = object.traits.find<TransportTrait>()) {
    transport->unloading = false;
    transport->evacuation = EvacuationMode::None;
  }
}

// The last one in is the first one out. Null tells onTick that nobody is left, which ends the
// task.
Techno* UnloadTask::lastPassenger(Techno& self) const {
  switch (source_) {
    case EvacuationSource::Transport: {
      auto& t = self.traits.get<TransportTrait>();
      return t.passengers.empty() ? nullptr : t.passengers.back();
    }
    case EvacuationSource::Garrison: {
      auto& g = self.traits.get<GarrisonTrait>();
      return g.occupants.empty() ? nullptr : g.occupants.back();
    }
    case EvacuationSource::Bunker:
      return self.traits.get<TankBunkerTrait>().occupant;
  }
  return nullptr;
}

// Removes whoever is last, without looking at the argument, so nothing may change the list between
// lastPassenger and this call.
void UnloadTask::takePassenger(Techno& self, Techno& passenger) const {
  (void)passenger;
  switch (source_) {
    case EvacuationSource::Transport:
      self.traits.get<TransportTrait>().takeLastPassenger();
      break;
    case EvacuationSource::Garrison: {
      auto& garrison = self.traits.get<GarrisonTrait>();
      garrison.occupants.pop_back();
      // A building taken by its occupants goes back to whom it belonged.
      if (garrison.occupants.empty() && garrison.trueOwner && garrison.trueOwner != self.owner) {
        // The recorded owner is copied and cleared before the change of hands, so the record is
        // already used up when changeOwner runs.
        Player* owner = garrison.trueOwner;
        garrison.trueOwner = nullptr;
        world_.effects().changeOwner(self, *owner);
      }
      break;
    }
    case EvacuationSource::Bunker:
      self.traits.get<TankBunkerTrait>().occupant = nullptr;
      break;
  }
}

namespace {

// Facing in degrees (0 north, clockwise) to one of the eight directions.
int directionOf(double degrees) {
  // The inner remainder keeps the sign, so 360 is added and the remainder taken again: -90 becomes
  // 270.
  const double d = std::fmod(std::fmod(degrees, 360) + 360, 360);
  // Adding half a sector rounds to the nearest direction: 350 gives 372.5 / 45, floored to 8,
  // which the final remainder wraps to 0.
  return static_cast<int>(std::floor((d + 22.5) / 45)) % 8;
}

double facingOf(const Techno& t) {
  if (t.isUnit()) return static_cast<const Unit&>(t).direction;
  if (t.isBuilding()) return static_cast<const Building&>(t).direction;
  return 0;
}

void setFacing(Techno& t, double degrees) {
  if (t.isUnit()) static_cast<Unit&>(t).direction = degrees;
  if (t.isBuilding()) static_cast<Building&>(t).direction = degrees;
}

}  // namespace

bool UnloadTask::onTick(GameObject& object) {
  auto& self = static_cast<Techno&>(object);
  if (isCancelling()) return true;
  // A wait of 3 skips three ticks; the fourth one acts. The wait after the last passenger also
  // runs out before the task ends.
  if (waitTicks_ > 0) {
    --waitTicks_;
    return false;
  }
  Techno* passenger = lastPassenger(self);
  if (!passenger) return true;
  if (isInAir(self)) return false;  // waits to land
  const Tile* from = self.position.tile;
  if (!from) return true;

  // Opposite the facing first, then 45 degrees to each side, up to 180.
  const int back = (directionOf(facingOf(self)) + 4) % 8;
  Tile* exit = nullptr;
  int exitDirection = back;
  // With a facing of 90 degrees, back is 6 and the search order is 6, 7, 5, 0, 4, 1, 3, 2.
  for (int spread = 0; spread <= 4 && !exit; ++spread) {
    for (int side : {spread, -spread}) {
      // Adding 8 keeps the index from going negative: back 0 with side -1 gives 7.
      const int direction = ((back + side) % 8 + 8) % 8;
      exit = world_.movement().exitCell(self, *passenger, *from, direction);
      if (exit) {
        exitDirection = direction;
        break;
      }
      // At spreads 0 and 4 both sides name the same direction, so the second try is skipped.
      if (spread == 0 || spread == 4) break;
    }
  }
  if (!exit) {
    // A hard unload never waits for room: the passenger is put on the carrier's own tile and
    // destroyed there, and the next one follows on the next tick.
    if (hard_) {
      takePassenger(self, *passenger);
      world_.effects().unlimbo(*passenger, *self.position.tile);
      world_.effects().destroy(*passenger, nullptr, static_cast<int>(DeathType::Normal));
      return false;
    }
    // Allows kMaxRetries waits in a row, then gives up with the passengers still aboard.
    if (++retries_ > kMaxRetries) return true;
    waitTicks_ = kRetryTicks;
    return false;
  }
  // Any successful exit clears the count, so only consecutive failures reach the limit.
  retries_ = 0;
  // The carrier turns once per task; later passengers may leave by another side without turning it
  // again.
  if (!turned_) {
    // Face away from the exit.
    setFacing(self, ((exitDirection + 4) % 8) * 45.0);
    turned_ = true;
  }
  // The passenger leaves the carrier's list before it is placed on the map, so it is not in both
  // at once.
  takePassenger(self, *passenger);
  world_.effects().unlimbo(*passenger, *exit);
  // Sends the passenger one cell further the same way, to free the exit for the next one. If there
  // is no such cell, it stays at the exit.
  if (Tile* further = world_.movement().exitCell(self, *passenger, *exit, exitDirection);
      further && passenger->isUnit()) {
    Target onward;
    onward.tile = further;
    if (auto walk = world_.movement().createMoveTask(static_cast<Unit&>(*passenger), onward, MoveOptions{})) {
      if (auto* orders = passenger->traits.find<UnitOrderTrait>()) orders->addTask(std::move(walk));
    }
  }
  // Counts those who got out through an exit; passengers destroyed by a hard unload are not
  // included.
  ++unloaded;
  waitTicks_ = kTicksBetweenPassengers;
  return false;
}

// ---------------------------------------------------------------- saved state

namespace {

using data::StateValue;

std::optional<double> numberIn(const StateValue& state, std::string_view name, double min, double max) {
  const StateValue* v = state.member(name);
  if (!v || !v->isNumber()) return std::nullopt;
  const double d = std::get<double>(v->value);
  // Both bounds are inclusive, and writing the test as a negation also rejects NaN.
  if (!(d >= min && d <= max)) return std::nullopt;
  return d;
}

// An empty result means missing or not a boolean, which keeps it distinct from a stored false.
std::optional<bool> flagOf(const StateValue& state, std::string_view name) {
  const StateValue* v = state.member(name);
  if (!v || !std::holds_alternative<bool>(v->value)) return std::nullopt;
  return std::get<bool>(v->value);
}

// Because this never returns, callers can dereference their optional right after the check.
[[noreturn]] void rejectMember(std::string_view name) {
  throw std::invalid_argument("Invalid task state: " + std::string(name));
}

}  // namespace

void UndeployTask::writeState(StateValue::Object& members) const {
  members.emplace_back("ticksLeft", StateValue{ticksLeft_});
  // Only the existence of a move is saved, not its target.
  members.emplace_back("movesOn", StateValue{moveTo_.has_value()});
}

std::unique_ptr<UndeployTask> UndeployTask::restore(OrderWorld& world, const StateValue& state) {
  const auto ticks = numberIn(state, "ticksLeft", -1, kBuildDownTicks);
  if (!ticks) rejectMember("ticksLeft");
  const auto movesOn = flagOf(state, "movesOn");
  if (!movesOn) rejectMember("movesOn");
  // Null here means the state is valid but cannot be rebuilt by this function alone; malformed
  // members throw instead.
  if (*movesOn) return nullptr;  // the move it hands on is movement's
  auto task = std::make_unique<UndeployTask>(world, std::nullopt);
  task->restoreBaseState(state);
  task->ticksLeft_ = *ticks;
  return task;
}

void UnloadTask::writeState(StateValue::Object& members) const {
  members.emplace_back("source", StateValue{static_cast<double>(source_)});
  members.emplace_back("hard", StateValue{hard_});
  members.emplace_back("waitTicks", StateValue{waitTicks_});
  members.emplace_back("retries", StateValue{static_cast<double>(retries_)});
  members.emplace_back("turned", StateValue{turned_});
  members.emplace_back("unloaded", StateValue{static_cast<double>(unloaded)});
}

std::unique_ptr<UnloadTask> UnloadTask::restore(OrderWorld& world, const StateValue& state) {
  // The upper bound relies on Bunker being the highest enumerator, so a source added after it must
  // move the bound.
  const auto source = numberIn(state, "source", 0, static_cast<double>(EvacuationSource::Bunker));
  // The range is checked first, so the cast fits; the comparison then rejects fractions such as
  // 1.5.
  if (!source || *source != static_cast<int>(*source)) rejectMember("source");
  const auto hard = flagOf(state, "hard");
  if (!hard) rejectMember("hard");
  // Any wait that onTick sets must not exceed kRetryTicks, or its saved state would be refused
  // here.
  const auto wait = numberIn(state, "waitTicks", 0, kRetryTicks);
  if (!wait) rejectMember("waitTicks");
  // One above the limit is valid, because the final failed try raises the count past it before the
  // task ends.
  const auto retries = numberIn(state, "retries", 0, kMaxRetries + 1);
  if (!retries || *retries != static_cast<int>(*retries)) rejectMember("retries");
  const auto turned = flagOf(state, "turned");
  if (!turned) rejectMember("turned");
  const auto unloaded = numberIn(state, "unloaded", 0, 1e9);
  if (!unloaded || *unloaded != static_cast<int>(*unloaded)) rejectMember("unloaded");
  auto task = std::make_unique<UnloadTask>(world, static_cast<EvacuationSource>(static_cast<int>(*source)), *hard);
  task->restoreBaseState(state);
  task->waitTicks_ = *wait;
  task->retries_ = static_cast<int>(*retries);
  task->turned_ = *turned;
  task->unloaded = static_cast<int>(*unloaded);
  return task;
}

}  // namespace kestrum::sim
