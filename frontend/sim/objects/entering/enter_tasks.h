#pragma once
// Entering a building, capturing it, and boarding a transport or a hospital.
//
// Enter-building task (EnterBuildingTask): the unit walks into the
// building's foundation (through the movement seam, remembering its last
// cell outside); every tick a destroyed, disposed or warped-out building
// cancels the task. On a cell of the building (or next to it once the walk
// has ended), the variant's entry runs if it is still allowed and the task
// is not being cancelled: EnterObject is dispatched and the variant's effect
// applies. A refused or failed entry walks the unit back to its last outside
// cell. A task cancelled before the unit moved ends at once.
//
// Variants, in the order an Occupy order picks them: recycling, tank bunker,
// passenger building, hospital (boarding, below), garrison, spy
// infiltration; Capture and Repair orders use engineer capture and engineer
// repair, a C4 attack the C4 variant. (Trench traversal between garrisons
// is an extension not built.)
//
// Boarding (EnterTransportTask), states MoveToQueueingTile, WaitForTurn,
// MoveToTransport, EnterTransport, ClearTransport: the unit joins the
// transport's load queue; while others are ahead it walks near the transport
// and waits; first in line, it moves onto the transport and goes into limbo
// inside it (EnterTransport and EnterObject dispatched). A transport on a
// cell the unit cannot stand on (on water) is first called over to the
// unit's cell. The task ends when
// the transport leaves its first cell or is no longer idle, when the unit
// cannot move, or when the entry stops being allowed; leaving the task takes
// the unit out of the queue. A hospital works the same way with its heal
// queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "sim/objects/orders/order_tasks.h"
#include "sim/objects/target.h"
#include "sim/objects/tasks/task.h"

namespace kestrum::sim {

class Building;
class OrderWorld;
using ObjectLookup = std::function<GameObject*(double id)>;
using TileLookup = std::function<Tile*(double rx, double ry)>;
class Techno;
class Tile;

enum class EnterVariant : std::uint8_t {
  Recycler,
  TankBunker,
  PassengerBuilding,
  Hospital,
  Garrison,
  Spy,
  C4,
  EngineerRepair,
  EngineerCapture,
};

const char* enterVariantName(EnterVariant variant);

// The first variant of an Occupy order that `unit` may use on `building`.
std::optional<EnterVariant> pickEnterVariant(const Techno& unit, const Building& building, const OrderWorld& world);
// Whether the variant's entry is allowed now.
bool isEntryAllowed(EnterVariant variant, const Techno& unit, const Building& building, const OrderWorld& world);
bool canEngineerCapture(const Techno& unit, const GameObject& target, const OrderWorld& world);

// Whether `tile` is one of the building's foundation cells.
bool isBuildingCell(const Building& building, const Tile& tile);
// Whether `tile` is on or next to the building's foundation.
bool isNextToBuilding(const Building& building, const Tile& tile);

// Engineer capture: damage or take over `building` (see capture.cpp).
void engineerCapture(OrderWorld& world, Techno& engineer, Building& building);

class EnterBuildingTask : public Task, public TargetedTask {
 public:
  EnterBuildingTask(OrderWorld& world, Building& building, EnterVariant variant);
  std::string_view typeName() const override { return "EnterBuildingTask"; }
  void onStart(GameObject& object) override;
  bool onTick(GameObject& object) override;
  const GameObject* workTarget() const override;

  EnterVariant variant() const { return variant_; }
  bool entered() const { return entered_; }

  enum class Step : std::uint8_t { WalkIn, WalkOut, Done };
  // From getDeterministicState's record; nullptr when it cannot come back
  // (an object or cell that is gone, a walk still running).
  static std::unique_ptr<EnterBuildingTask> restore(OrderWorld& world, const data::StateValue& state,
                                                    const ObjectLookup& findObject, const TileLookup& findTile);

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  bool arrived(const Techno& unit) const;
  // Runs the variant's entry; false when it failed.
  bool enter(Techno& unit);
  void walkOut(Techno& unit);

  OrderWorld& world_;
  Building& building_;
  EnterVariant variant_;
  Step step_ = Step::WalkIn;
  Tile* lastOutsideTile_ = nullptr;
  bool moved_ = false;
  bool entered_ = false;
};

enum class BoardingState : std::uint8_t {
  MoveToQueueingTile = 0,
  WaitForTurn = 1,
  MoveToTransport = 2,  // hospital: MoveToTarget
  EnterTransport = 3,   // hospital: EnterTarget
  ClearTransport = 4,   // hospital: ClearTarget
};

class EnterTransportTask : public Task, public TargetedTask {
 public:
  // Units waiting their turn stay this close (cells) to the transport.
  static constexpr double kQueueingCloseEnough = 5;
  EnterTransportTask(OrderWorld& world, Techno& transport, bool hospital);
  std::string_view typeName() const override { return hospital_ ? "EnterHospitalTask" : "EnterTransportTask"; }
  void onStart(GameObject& object) override;
  bool onTick(GameObject& object) override;
  void onEnd(GameObject& object) override;
  const GameObject* workTarget() const override;

  BoardingState state() const { return state_; }
  bool entered() const { return entered_; }

  static std::unique_ptr<EnterTransportTask> restore(OrderWorld& world, const data::StateValue& state,
                                                     const ObjectLookup& findObject, const TileLookup& findTile);

 protected:
  void writeState(data::StateValue::Object& members) const override;

 private:
  bool entryAllowed(const Techno& unit) const;

  OrderWorld& world_;
  Techno& transport_;
  bool hospital_;
  BoardingState state_ = BoardingState::MoveToQueueingTile;
  Tile* transportTile_ = nullptr;
  bool entered_ = false;
  bool transportCalled_ = false;
};

}  // namespace kestrum::sim
