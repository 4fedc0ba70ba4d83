/*
 * Walks a unit into a building or aboard a transport and applies what entering does to both sides.
 * The eligibility tests decide which variant suits a unit and a building. EnterBuildingTask walks
 * there, runs the same test again on arrival, and either applies the variant or walks back out.
 * EnterTransportTask joins the transport's queue, waits for its turn, closes in and boards,
 * checking on each tick that boarding is still possible. Both hold their walks as child tasks and
 * finish when onTick returns true. The last part saves and rebuilds both tasks.
 */
#include "sim/objects/entering/enter_tasks.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/game/event_bus.h"
#include "sim/map/tile.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/entering/spy_effects.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/orders/order_checks.h"
#include "sim/objects/orders/order_events.h"
#include "sim/objects/orders/order_world.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"
#include "sim/players/player.h"

namespace kestrum::sim {

// The switch has no default, so a value outside the enumerators falls through to "unknown". The
// returned strings are literals and need no freeing.
const char* enterVariantName(EnterVariant variant) {
  switch (variant) {
    case EnterVariant::Recycler:
      return "recycler";
    case EnterVariant::TankBunker:
      return "tank-bunker";
    case EnterVariant::PassengerBuilding:
      return "passenger-building";
    case EnterVariant::Hospital:
      return "hospital";
    case EnterVariant::Garrison:
      return "garrison";
    case EnterVariant::Spy:
      return "spy";
    case EnterVariant::C4:
      return "c4";
    case EnterVariant::EngineerRepair:
      return "engineer-repair";
    case EnterVariant::EngineerCapture:
      return "engineer-capture";
  }
  return "unknown";
}

namespace {

// Two objects without an owner do not count as having the same one.
bool sameOwner(const Techno& a, const Techno& b) { return a.owner && a.owner == b.owner; }

bool friendlyTo(const OrderWorld& world, const Techno& a, const Techno& b) {
  return world.areFriendly(a.owner, b.owner);
}

// An object without an owner is not neutral; neutrality belongs to an owning player.
bool neutral(const Techno& t) { return t.owner && t.owner->isNeutral(); }

bool damaged(const OrderWorld& world, const GameObject& o) {
  const auto h = world.healthOf(o);
  return h.hitPoints < h.maxHitPoints;
}

// A unit with a purchase value of 0 is refused unless the building reverse-engineers and the unit
// can be reversed. A cloning building that does not grind takes infantry only. Ownership is
// stricter here than in the other tests: an ally's building is refused.
bool allowsRecycling(const Techno& unit, const Building& building) {
  const auto& u = unit.technoRules();
  const auto& b = building.technoRules();
  if (isInAir(unit) || u.locomotorType == data::LocomotorType::Chrono || isEngineer(unit)) return false;
  const bool reversible = b.reverseEngineersVictims && u.canBeReversed;
  if (!(unit.purchaseValue > 0 || reversible)) return false;
  const bool grinds = b.grinding || (b.cloning && unit.isInfantry());
  return grinds && building.buildStatus == BuildStatus::Ready && sameOwner(unit, building);
}

// A bunker holds a single occupant, so an occupied one refuses the next vehicle. Naval, aircraft
// and hover locomotion are ruled out by the rules entry, whereas isInAir looks at where the unit
// is now.
bool allowsTankBunker(const Techno& unit, const Building& building, const OrderWorld& world) {
  const auto* bunker = building.traits.find<TankBunkerTrait>();
  if (!bunker || bunker->isOccupied() || !unit.isVehicle()) return false;
  const auto& u = unit.technoRules();
  if (u.naval || u.locomotorType == data::LocomotorType::Aircraft || u.locomotorType == data::LocomotorType::Hover) {
    return false;
  }
  return !isInAir(unit) && friendlyTo(world, unit, building);
}

bool allowsPassengerBuilding(const Techno& unit, const Building& building, const OrderWorld& world) {
  const auto* transport = building.traits.find<TransportTrait>();
  return transport && !building.isDestroyed && friendlyTo(world, unit, building) && transport->canFit(unit);
}

// Infantry at full health is refused, so a unit healed on its way no longer qualifies when the
// test is repeated on arrival.
bool allowsHospital(const Techno& unit, const Building& building, const OrderWorld& world) {
  return building.technoRules().hospital && unit.isInfantry() && damaged(world, unit) &&
         friendlyTo(world, unit, building);
}

// A neutral building is open to whatever the garrison trait accepts; an owned one only to units
// friendly to its owner.
bool allowsGarrison(const Techno& unit, const Building& building, const OrderWorld& world) {
  const auto* garrison = building.traits.find<GarrisonTrait>();
  if (!garrison || !garrison->accepts(unit)) return false;
  return neutral(building) || friendlyTo(world, unit, building);
}

bool allowsSpy(const Techno& unit, const Building& building, const OrderWorld& world) {
  return unit.technoRules().infiltrate && building.technoRules().spyable &&
         building.buildStatus != BuildStatus::BuildDown && !friendlyTo(world, unit, building);
}

// A bridge repair hut is judged by the bridge alone: its own health, owner and repairable flag
// play no part. Other buildings must be repairable, damaged, and either friendly or neutral.
bool allowsEngineerRepair(const Techno& unit, const Building& building, const OrderWorld& world) {
  if (!isEngineer(unit) || building.isDestroyed) return false;
  const auto& rules = building.technoRules();
  if (rules.bridgeRepairHut) return world.canRepairBridgeAt(building);
  return rules.repairable && damaged(world, building) && (friendlyTo(world, unit, building) || neutral(building));
}

}  // namespace

// The target may be any object, so the building check has to come before the cast.
bool canEngineerCapture(const Techno& unit, const GameObject& target, const OrderWorld& world) {
  if (!isEngineer(unit) || !target.isBuilding()) return false;
  const auto& building = static_cast<const Building&>(target);
  return building.technoRules().capturable && !building.isDestroyed && building.buildStatus != BuildStatus::BuildDown &&
         !friendlyTo(world, unit, building);
}

// Used both to pick a variant and to confirm it on arrival, since owner, health or occupancy may
// change during the walk. The C4 case tests the building only; whether the unit can carry a charge
// is not checked here.
bool isEntryAllowed(EnterVariant variant, const Techno& unit, const Building& building, const OrderWorld& world) {
  switch (variant) {
    case EnterVariant::Recycler:
      return allowsRecycling(unit, building);
    case EnterVariant::TankBunker:
      return allowsTankBunker(unit, building, world);
    case EnterVariant::PassengerBuilding:
      return allowsPassengerBuilding(unit, building, world);
    case EnterVariant::Hospital:
      return allowsHospital(unit, building, world);
    case EnterVariant::Garrison:
      return allowsGarrison(unit, building, world);
    case EnterVariant::Spy:
      return allowsSpy(unit, building, world);
    case EnterVariant::C4:
      return !building.isDestroyed && !building.technoRules().immune;
    case EnterVariant::EngineerRepair:
      return allowsEngineerRepair(unit, building, world);
    case EnterVariant::EngineerCapture:
      return canEngineerCapture(unit, building, world);
  }
  return false;
}

// The first variant that fits wins, so the order of the list settles overlaps: hurt infantry at a
// building that both has room for it and is a hospital gets PassengerBuilding. C4 and the two
// engineer variants are not in the list and are never returned from here.
std::optional<EnterVariant> pickEnterVariant(const Techno& unit, const Building& building, const OrderWorld& world) {
  static constexpr EnterVariant kOccupyOrder[] = {EnterVariant::Recycler,          EnterVariant::TankBunker,
                                                  EnterVariant::PassengerBuilding, EnterVariant::Hospital,
                                                  EnterVariant::Garrison,          EnterVariant::Spy};
  if (!unit.isUnit()) return std::nullopt;
  for (EnterVariant variant : kOccupyOrder) {
    if (isEntryAllowed(variant, unit, building, world)) return variant;
  }
  return std::nullopt;
}

// The building's position is the foundation's lowest rx and ry, and the upper bounds are
// exclusive. With the corner at (10, 20) and a 3 by 2 foundation, rx 10 to 12 and ry 20 to 21
// match.
bool isBuildingCell(const Building& building, const Tile& tile) {
  const Tile* corner = building.position.tile;
  if (!corner) return false;
  const FoundationSize f = building.getFoundation();
  return tile.rx >= corner->rx && tile.rx < corner->rx + f.width && tile.ry >= corner->ry &&
         tile.ry < corner->ry + f.height;
}

// Covers the foundation plus a ring one cell wide, diagonal corners included, so a cell inside the
// building matches too. With the corner at (10, 20) and a 3 by 2 foundation, rx 9 to 13 and ry 19
// to 22 match.
bool isNextToBuilding(const Building& building, const Tile& tile) {
  const Tile* corner = building.position.tile;
  if (!corner) return false;
  const FoundationSize f = building.getFoundation();
  return tile.rx >= corner->rx - 1 && tile.rx <= corner->rx + f.width && tile.ry >= corner->ry - 1 &&
         tile.ry <= corner->ry + f.height;
}

// ---------------------------------------------------------------- entering a building

EnterBuildingTask::EnterBuildingTask(OrderWorld& world, Building& building, EnterVariant variant)
    : world_(world), building_(building), variant_(variant) {}

const GameObject* EnterBuildingTask::workTarget() const { return &building_; }

// Starts a walk only when one is needed. A unit already in place gets no child task, and the first
// onTick then finds it arrived.
void EnterBuildingTask::onStart(GameObject& object) {
  auto& unit = static_cast<Techno&>(object);
  lastOutsideTile_ = unit.position.tile;
  if (!unit.isUnit() || (unit.position.tile && isBuildingCell(building_, *unit.position.tile))) return;
  // A charge is set from beside the building.
  if (variant_ == EnterVariant::C4 && unit.position.tile && isNextToBuilding(building_, *unit.position.tile)) return;
  Target goal;
  goal.obj = &building_;
  goal.tile = building_.position.tile;
  // Movement may give no task. The unit then has no child, and onTick lets it enter only if it
  // already stands next to the building.
  if (auto walk = world_.movement().createMoveTask(static_cast<Unit&>(unit), goal, MoveOptions{})) {
    addChild(std::move(walk));
  }
}

// A C4 carrier has arrived as soon as it touches the ring, even with its walk still running. Other
// variants need a foundation cell while the walk goes on.
bool EnterBuildingTask::arrived(const Techno& unit) const {
  const Tile* tile = unit.position.tile;
  if (!tile) return false;
  if (variant_ == EnterVariant::C4) return isNextToBuilding(building_, *tile);
  if (isBuildingCell(building_, *tile)) return true;
  // Once the walk has ended (or there was none), standing beside the
  // foundation is as far as the unit gets.
  return children.empty() && isNextToBuilding(building_, *tile);
}

bool EnterBuildingTask::onTick(GameObject& object) {
  auto& unit = static_cast<Techno&>(object);
  // Checked before anything else on every tick, so a building that is lost or warped out during
  // the walk ends the task without touching the unit.
  if (building_.isDestroyed || building_.isDisposed || building_.warpedOut) {
    if (!isCancelling()) cancel();
    return true;
  }
  // Compared before WalkIn refreshes the outside tile, so a step from one cell to the next is
  // noticed even outside the building. Once set, the flag stays set: a cancelled unit that never
  // left its cell ends at once, while one that has moved goes on through the steps below.
  if (unit.position.tile != lastOutsideTile_) moved_ = true;
  if (isCancelling() && !moved_) return true;

  switch (step_) {
    case Step::WalkIn: {
      // Remembers the latest cell off the foundation, which becomes the way back if entry is
      // refused.
      if (unit.position.tile && !isBuildingCell(building_, *unit.position.tile)) {
        lastOutsideTile_ = unit.position.tile;
      }
      if (!arrived(unit)) return children.empty();  // the walk ended short of the building
      // A cancelled task can still arrive here, but it must not enter; it goes straight to
      // walkOut. The event is sent before enter, while the unit is still on the map and the
      // building still has its old owner.
      if (!isCancelling() && isEntryAllowed(variant_, unit, building_, world_)) {
        world_.events().dispatch(EnterObjectEvent(building_, unit));
        if (enter(unit)) {
          entered_ = true;
          step_ = Step::Done;
          return true;
        }
      }
      // When no walk back is needed or available there are no children, and the task ends on this
      // same tick.
      walkOut(unit);
      return children.empty();
    }
    case Step::WalkOut:
      return children.empty();
    case Step::Done:
      return true;
  }
  return true;
}

// The step changes before the early return, so entry is not tried again on later ticks. A unit
// refused while beside the foundation already stands on its last outside tile and needs no walk.
void EnterBuildingTask::walkOut(Techno& unit) {
  step_ = Step::WalkOut;
  if (!unit.isUnit() || !lastOutsideTile_ || unit.position.tile == lastOutsideTile_) return;
  Target back;
  back.tile = lastOutsideTile_;
  if (auto walk = world_.movement().createMoveTask(static_cast<Unit&>(unit), back, MoveOptions{})) {
    addChild(std::move(walk));
  }
}

// Applies the variant without testing it, so the caller must have checked isEntryAllowed first.
// Each listed variant returns true; false is left for a value outside the enumerators.
bool EnterBuildingTask::enter(Techno& unit) {
  WorldEffects& effects = world_.effects();
  switch (variant_) {
    case EnterVariant::Garrison: {
      auto& garrison = building_.traits.get<GarrisonTrait>();
      // Read before the unit is added below, otherwise the list would no longer be empty.
      const bool first = garrison.occupants.empty();
      effects.limbo(unit, false);
      if (first && neutral(building_) && unit.owner) {
        effects.countBuildingCaptured(*unit.owner);
        // Must be stored before changeOwner, or the neutral owner would be lost and the building
        // could not be handed back once empty.
        garrison.trueOwner = building_.owner;
        effects.changeOwner(building_, *unit.owner);
        world_.events().dispatch(BuildingGarrisonEvent(building_, unit));
      }
      garrison.occupants.push_back(&unit);
      return true;
    }
    case EnterVariant::PassengerBuilding: {
      // The unit leaves the map before it joins the passengers, so it is not on a cell and aboard
      // at the same time.
      effects.limbo(unit, true);
      building_.traits.get<TransportTrait>().addPassenger(unit);
      world_.events().dispatch(EnterTransportEvent(building_, unit));
      return true;
    }
    case EnterVariant::Recycler:
      effects.sell(unit);
      world_.events().dispatch(UnitRecycleEvent(unit, building_));
      return true;
    case EnterVariant::TankBunker:
      effects.limbo(unit, false);
      building_.traits.get<TankBunkerTrait>().occupant = &unit;
      return true;
    // Only heals: unlike a garrison or a passenger building, the unit is neither put in limbo nor
    // removed.
    case EnterVariant::Hospital:
      effects.healFully(unit);
      return true;
    case EnterVariant::Spy: {
      // Saboteurs (an extension key not read yet) would demolish instead.
      effects.removeFromMap(unit);
      // The spy is used up even without an owner; only the effect, which needs a player to
      // benefit, is skipped.
      if (unit.owner) applySpyEffect(world_, *unit.owner, building_);
      world_.events().dispatch(BuildingInfiltrationEvent(building_, unit));
      return true;
    }
    case EnterVariant::C4:
      // The delay comes to 900 times the c4Delay rule: a value of 0.03 gives 60 * 0.03 * 15 = 27.
      effects.setC4Charge(building_, unit, 60 * world_.rules().combatDamage.c4Delay * 15);
      return true;
    // The engineer is used up in both cases. A hut passes the repair on to its bridge and is not
    // healed itself.
    case EnterVariant::EngineerRepair: {
      effects.removeFromMap(unit);
      if (building_.technoRules().bridgeRepairHut) {
        effects.repairBridge(building_);
        world_.events().dispatch(ObjectPairEvent(GameEventType::BridgeRepair, building_, &unit));
      } else {
        effects.healFully(building_);
      }
      return true;
    }
    case EnterVariant::EngineerCapture:
      engineerCapture(world_, unit, building_);
      return true;
  }
  return false;
}

// ---------------------------------------------------------------- boarding

EnterTransportTask::EnterTransportTask(OrderWorld& world, Techno& transport, bool hospital)
    : world_(world), transport_(transport), hospital_(hospital) {}

const GameObject* EnterTransportTask::workTarget() const { return &transport_; }

// Runs on every tick until boarding, so a unit still queueing gives up once the transport fills,
// takes off, changes sides or is lost. In hospital mode the building test replaces the room check,
// and no transport trait is needed.
bool EnterTransportTask::entryAllowed(const Techno& unit) const {
  if (transport_.isDestroyed || transport_.isDisposed || transport_.warpedOut || !transport_.isSpawned) return false;
  if (!world_.areFriendly(unit.owner, transport_.owner) || isInAir(unit) || isInAir(transport_)) return false;
  if (hospital_)
    return transport_.isBuilding() &&
           isEntryAllowed(EnterVariant::Hospital, unit, static_cast<const Building&>(transport_), world_);
  const auto* trait = transport_.traits.find<TransportTrait>();
  return trait && trait->canFit(unit);
}

// Takes a place in the queue and notes where the transport stands; onTick starts the walk, because
// it depends on whether others are ahead.
void EnterTransportTask::onStart(GameObject& object) {
  auto& unit = static_cast<Techno&>(object);
  transportTile_ = transport_.position.tile;
  if (auto* trait = transport_.traits.find<TransportTrait>()) trait->joinQueue(unit);
}

bool EnterTransportTask::onTick(GameObject& object) {
  auto& unit = static_cast<Techno&>(object);
  if (isCancelling()) return children.empty();
  if (!entryAllowed(unit)) return true;
  // A transport given other work is no longer waiting for its passenger (one
  // called over to the unit is busy coming, which is expected).
  if (const auto* transportOrders = transport_.traits.find<UnitOrderTrait>();
      !transportCalled_ && transportOrders && !transportOrders->isIdle()) {
    return true;
  }
  if (transport_.position.tile != transportTile_) {
    // A transport called over to the unit is expected to move; any other
    // move of the transport ends the boarding.
    if (!transportCalled_) return true;
    transportTile_ = transport_.position.tile;
  }
  // A unit that cannot move may still board from a neighbouring cell, diagonals included. With the
  // transport at (10, 10), a unit at (11, 11) carries on and one at (12, 10) gives up.
  if (unit.isUnit() && !world_.movement().canMove(static_cast<const Unit&>(unit)) &&
      !(unit.position.tile && transportTile_ && std::abs(unit.position.tile->rx - transportTile_->rx) <= 1 &&
        std::abs(unit.position.tile->ry - transportTile_->ry) <= 1)) {
    return true;
  }
  // Only hospital mode gets here without a trait, as entryAllowed demands one otherwise. With no
  // queue to wait in, the unit counts as first.
  auto* trait = transport_.traits.find<TransportTrait>();
  const bool first = !trait || trait->isFirstInQueue(unit);

  switch (state_) {
    case BoardingState::MoveToQueueingTile:
    case BoardingState::WaitForTurn:
      if (!first) {
        // Others are ahead: wait near the transport.
        if (state_ == BoardingState::MoveToQueueingTile && unit.isUnit()) {
          MoveOptions near;
          near.closeEnough = kQueueingCloseEnough;
          Target goal;
          goal.obj = &transport_;
          goal.tile = transportTile_;
          if (auto walk = world_.movement().createMoveTask(static_cast<Unit&>(unit), goal, near)) {
            addChild(std::move(walk));
          }
        }
        // Leaving MoveToQueueingTile keeps the next ticks from adding another walk while the unit
        // waits.
        state_ = BoardingState::WaitForTurn;
        return false;
      }
      if (!hospital_ && transportTile_ && !world_.movement().canStandOn(unit, *transportTile_)) {
        // A transport on a cell the unit cannot stand on (on water) comes to
        // the unit first; the unit boards once the transport's cell will
        // bear it.
        if (!transportCalled_) {
          auto* transportOrders = transport_.traits.find<UnitOrderTrait>();
          Target here;
          here.tile = unit.position.tile;
          std::unique_ptr<Task> come;
          if (transport_.isUnit() && transportOrders && here.tile) {
            come = world_.movement().createMoveTask(static_cast<Unit&>(transport_), here, MoveOptions{});
          }
          // A transport that is a building, takes no orders or gets no route cannot come closer,
          // so boarding ends.
          if (!come) return true;
          transportOrders->addTask(std::move(come));
          transportCalled_ = true;
        }
        return false;
      }
      // Set before the walk is added, so that the next tick waits for it instead of starting
      // another. Without a walk, control falls through and boarding may finish on this tick.
      state_ = BoardingState::MoveToTransport;
      if (unit.isUnit() && unit.position.tile != transportTile_) {
        Target goal;
        goal.obj = &transport_;
        goal.tile = transportTile_;
        if (auto walk = world_.movement().createMoveTask(static_cast<Unit&>(unit), goal, MoveOptions{})) {
          addChild(std::move(walk));
          return false;
        }
      }
      [[fallthrough]];
    case BoardingState::MoveToTransport: {
      // Also waits for a queueing walk that is still running when the unit's turn comes.
      if (!children.empty()) return false;
      const Tile* at = unit.position.tile;
      // One cell of distance is enough. For a building the whole foundation counts, not just its
      // corner: beside a 3 by 3 building at (10, 10), a unit at (13, 12) passes through the ring
      // test although it is 3 cells from the corner.
      const bool onTarget =
          at && transportTile_ &&
          (at == transportTile_ ||
           (transport_.isBuilding() && isNextToBuilding(static_cast<const Building&>(transport_), *at)) ||
           (std::abs(at->rx - transportTile_->rx) <= 1 && std::abs(at->ry - transportTile_->ry) <= 1));
      if (!onTarget) return true;
      state_ = BoardingState::EnterTransport;
      [[fallthrough]];
    }
    case BoardingState::EnterTransport:
      if (hospital_) {
        world_.effects().healFully(unit);
      } else {
        // The trait is set here, because entryAllowed has confirmed it on this same tick. As with
        // a passenger building, limbo comes before addPassenger.
        world_.effects().limbo(unit, true);
        trait->addPassenger(unit);
        world_.events().dispatch(EnterTransportEvent(transport_, unit));
      }
      world_.events().dispatch(EnterObjectEvent(transport_, unit));
      entered_ = true;
      state_ = BoardingState::ClearTransport;
      return true;
    case BoardingState::ClearTransport:
      return true;
  }
  return true;
}

// Gives up the place taken in onStart; a unit left in the queue would keep those behind it from
// becoming first.
void EnterTransportTask::onEnd(GameObject& object) {
  if (auto* trait = transport_.traits.find<TransportTrait>()) trait->leaveQueue(static_cast<Techno&>(object));
}

// ---------------------------------------------------------------- saved state

namespace {

using data::StateValue;

StateValue number(double v) { return StateValue{v}; }
StateValue tileState(const Tile* tile) {
  if (!tile) return StateValue{};
  StateValue::Array xy{number(tile->rx), number(tile->ry)};
  return StateValue{std::move(xy)};
}

// The member as a whole number in [min, max], or nothing.
std::optional<double> wholeIn(const StateValue& state, std::string_view name, double min, double max) {
  // The range is tested before the cast, which keeps the conversion to long long within bounds.
  // The negated form also rejects NaN, and a fraction such as 2.5 fails because it turns into 2.
  const StateValue* v = state.member(name);
  if (!v || !v->isNumber()) return std::nullopt;
  const double d = std::get<double>(v->value);
  if (!(d >= min && d <= max) || d != static_cast<double>(static_cast<long long>(d))) return std::nullopt;
  return d;
}

// Only a real boolean passes; a number such as 1 is treated as missing.
std::optional<bool> flagOf(const StateValue& state, std::string_view name) {
  const StateValue* v = state.member(name);
  if (!v || !std::holds_alternative<bool>(v->value)) return std::nullopt;
  return std::get<bool>(v->value);
}

// A saved cell: null, or [rx, ry] that the lookup resolves.
bool tileOf(const StateValue& state, std::string_view name, const TileLookup& findTile, Tile*& out) {
  // A missing member is an error, unlike a saved null, which is a valid "no tile". Coordinates
  // that the lookup cannot resolve fail as well.
  const StateValue* v = state.member(name);
  if (!v) return false;
  if (std::holds_alternative<std::nullptr_t>(v->value)) {
    out = nullptr;
    return true;
  }
  if (!v->isArray()) return false;
  const auto& xy = std::get<StateValue::Array>(v->value);
  if (xy.size() != 2 || !xy[0].isNumber() || !xy[1].isNumber()) return false;
  out = findTile(std::get<double>(xy[0].value), std::get<double>(xy[1].value));
  return out != nullptr;
}

// Being noreturn, it lets the callers read their optionals right after the check.
[[noreturn]] void rejectMember(std::string_view name) {
  throw std::invalid_argument("Invalid task state: " + std::string(name));
}

// A missing member, one that is not an array and an empty array all count as having no children.
bool hasChildren(const StateValue& state) {
  const StateValue* children = state.member("children");
  return children && children->isArray() && !std::get<StateValue::Array>(children->value).empty();
}

}  // namespace

// The building is saved by id and the enums by number, so reordering the enumerators would change
// what existing states mean.
void EnterBuildingTask::writeState(StateValue::Object& members) const {
  members.emplace_back("building", number(building_.id));
  members.emplace_back("variant", number(static_cast<double>(variant_)));
  members.emplace_back("step", number(static_cast<double>(step_)));
  members.emplace_back("lastOutsideTile", tileState(lastOutsideTile_));
  members.emplace_back("moved", StateValue{moved_});
  members.emplace_back("entered", StateValue{entered_});
}

// Two kinds of failure are kept apart: nullptr means the state cannot be resumed here, because a
// child was running or the building is not found, while a malformed member throws. The building is
// looked up before the later members are read, so its absence wins over errors in them.
std::unique_ptr<EnterBuildingTask> EnterBuildingTask::restore(OrderWorld& world, const StateValue& state,
                                                              const ObjectLookup& findObject,
                                                              const TileLookup& findTile) {
  if (hasChildren(state)) return nullptr;  // a walk of movement's is running
  // The upper limit is 2^53 - 1, up to which a double holds each whole number exactly.
  const auto id = wholeIn(state, "building", 1, 9007199254740991.0);
  if (!id) rejectMember("building");
  GameObject* building = findObject(*id);
  if (!building || !building->isBuilding()) return nullptr;
  // EngineerCapture is the upper bound, so a variant added after it would be rejected until this
  // line is changed.
  const auto variant = wholeIn(state, "variant", 0, static_cast<double>(EnterVariant::EngineerCapture));
  if (!variant) rejectMember("variant");
  const auto step = wholeIn(state, "step", 0, static_cast<double>(Step::Done));
  if (!step) rejectMember("step");
  Tile* last = nullptr;
  if (!tileOf(state, "lastOutsideTile", findTile, last)) rejectMember("lastOutsideTile");
  const auto moved = flagOf(state, "moved");
  const auto entered = flagOf(state, "entered");
  if (!moved) rejectMember("moved");
  if (!entered) rejectMember("entered");
  auto task = std::make_unique<EnterBuildingTask>(world, static_cast<Building&>(*building),
                                                  static_cast<EnterVariant>(*variant));
  // onStart is not run here, so the fields it would set are filled from the state. A task restored
  // in WalkIn has no walk: it goes in if the unit is at the building and ends otherwise.
  task->restoreBaseState(state);
  task->step_ = static_cast<Step>(*step);
  task->lastOutsideTile_ = last;
  task->moved_ = *moved;
  task->entered_ = *entered;
  return task;
}

void EnterTransportTask::writeState(StateValue::Object& members) const {
  members.emplace_back("transport", number(transport_.id));
  members.emplace_back("hospital", StateValue{hospital_});
  members.emplace_back("state", number(static_cast<double>(state_)));
  members.emplace_back("transportTile", tileState(transportTile_));
  members.emplace_back("entered", StateValue{entered_});
  members.emplace_back("transportCalled", StateValue{transportCalled_});
}

// Follows the same split between nullptr and throwing as the building task. Any techno is
// accepted, since a unit or a building can be the transport.
std::unique_ptr<EnterTransportTask> EnterTransportTask::restore(OrderWorld& world, const StateValue& state,
                                                                const ObjectLookup& findObject,
                                                                const TileLookup& findTile) {
  if (hasChildren(state)) return nullptr;
  const auto id = wholeIn(state, "transport", 1, 9007199254740991.0);
  if (!id) rejectMember("transport");
  GameObject* transport = findObject(*id);
  if (!transport || !transport->isTechno()) return nullptr;
  const auto hospital = flagOf(state, "hospital");
  if (!hospital) rejectMember("hospital");
  // ClearTransport is the highest state accepted; a task restored in it ends on its next tick
  // without boarding again.
  const auto boarding = wholeIn(state, "state", 0, static_cast<double>(BoardingState::ClearTransport));
  if (!boarding) rejectMember("state");
  Tile* tile = nullptr;
  if (!tileOf(state, "transportTile", findTile, tile)) rejectMember("transportTile");
  const auto entered = flagOf(state, "entered");
  if (!entered) rejectMember("entered");
  const auto called = flagOf(state, "transportCalled");
  if (!called) rejectMember("transportCalled");
  auto task = std::make_unique<EnterTransportTask>(world, static_cast<Techno&>(*transport), *hospital);
  task->restoreBaseState(state);
  task->state_ = static_cast<BoardingState>(*boarding);
  task->transportTile_ = tile;
  task->entered_ = *entered;
  task->transportCalled_ = *called;
  return task;
}

}  // namespace kestrum::sim
