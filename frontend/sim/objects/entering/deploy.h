#pragma once
// Deploying, undeploying and unloading: what a Deploy order does with each
// kind of unit.
//
// Deploy kinds, checked in this order:
// - Undeploy: a ready building that packs up into a unit (UndeploysInto);
// - PrimaryFactory: a factory building (the order becomes a make-primary
//   request when it is added, and no task);
// - Evacuate / ReleaseBunker: an occupied garrison or tank bunker lets its
//   occupants out;
// - Unload: a transport with passengers;
// - IntoBuilding: a vehicle that deploys into a building (DeploysInto); the
//   building must be placeable at the vehicle's cell, the vehicle itself
//   ignored;
// - Deployer: Deployer infantry and vehicles toggle their deployed stance.
//
// Morphing (both directions): the old object is replaced through
// WorldEffects::morph (which keeps health percentage, selection and control
// group); the purchase value carries over, the old object records its
// replacement and ObjectMorph (from, to) is dispatched. When placement is
// impossible the deploy ends without effect. A vehicle turns to its deploy
// facing (180 degrees) first; a building plays its build-down first.
//
// Unloading (UnloadTask): the last passenger leaves first, through the first
// usable exit searched from the direction opposite the transport's facing,
// widening by 45 degrees to each side up to 180; the transport turns away
// from the exit before the first passenger; the passenger steps onto the
// exit cell and walks on to the next cell in that direction when there is
// one; 15 ticks pass before the next. In the air the transport waits to
// land. Without an exit a soft evacuation retries after 45 ticks, at most 3
// times, then ends; a hard one destroys the passenger where the transport
// stands. Garrisons and tank bunkers let their occupants out the same way; a
// garrison its first occupant took goes back to its true owner once empty.
#include <cstdint>
#include <memory>
#include <optional>

#include "sim/objects/target.h"
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class Building;
class OrderWorld;
class Techno;

enum class DeployKind : std::uint8_t {
  None,
  Undeploy,
  PrimaryFactory,
  Evacuate,
  ReleaseBunker,
  Unload,
  IntoBuilding,
  Deployer,
};

DeployKind deployKind(const Techno& unit);
bool canDeployNow(const Techno& unit, const OrderWorld& world);
std::unique_ptr<Task> createDeployTask(Techno& unit, OrderWorld& world);

// Infantry deployers: Deployed <-> standing.
class DeployerTask : public Task {
 public:
  explicit DeployerTask(OrderWorld& world) : world_(world) {}
  std::string_view typeName() const override { return "DeployerTask"; }
  bool onTick(GameObject& object) override;

 private:
  OrderWorld& world_;
};

// A vehicle deploying into a building.
class DeployIntoBuildingTask : public Task {
 public:
  static constexpr double kDeployFacing = 180;
  explicit DeployIntoBuildingTask(OrderWorld& world) : world_(world) {}
  std::string_view typeName() const override { return "DeployIntoBuildingTask"; }
  bool onTick(GameObject& object) override;
  Techno* replacement = nullptr;

 private:
  OrderWorld& world_;
};

// A building packing up into a unit, then, when given, moving on.
class UndeployTask : public Task {
 public:
  // The build-down animation's length; art build-up times are not read yet.
  static constexpr double kBuildDownTicks = 30;
  UndeployTask(OrderWorld& world, std::optional<Target> moveTo);
  std::string_view typeName() const override { return "UndeployTask"; }
  void onStart(GameObject& object) override;
  bool onTick(GameObject& object) override;
  Techno* replacement = nullptr;
  // nullptr while it still has a move to hand on (movement's task).
  static std::unique_ptr<UndeployTask> restore(OrderWorld& world, const data::StateValue& state);

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  OrderWorld& world_;
  std::optional<Target> moveTo_;
  double ticksLeft_ = kBuildDownTicks;
};

enum class EvacuationSource : std::uint8_t { Transport, Garrison, Bunker };

class UnloadTask : public Task {
 public:
  static constexpr double kTicksBetweenPassengers = 15;
  static constexpr double kRetryTicks = 45;
  static constexpr int kMaxRetries = 3;
  UnloadTask(OrderWorld& world, EvacuationSource source, bool hard);
  std::string_view typeName() const override { return "UnloadTask"; }
  void onStart(GameObject& object) override;
  bool onTick(GameObject& object) override;
  void onEnd(GameObject& object) override;
  int unloaded = 0;
  static std::unique_ptr<UnloadTask> restore(OrderWorld& world, const data::StateValue& state);

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  Techno* lastPassenger(Techno& self) const;
  void takePassenger(Techno& self, Techno& passenger) const;

  OrderWorld& world_;
  EvacuationSource source_;
  bool hard_;
  double waitTicks_ = 0;
  int retries_ = 0;
  bool turned_ = false;
};

}  // namespace kestrum::sim
