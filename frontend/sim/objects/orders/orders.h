#pragma once
// The twenty order types. Each states its validity (the kinds of unit and
// target it fits) and its allowance (whether it may happen now); see order.h
// for how the two are used and docs/objects.md for the table.
#include "sim/objects/orders/order.h"
#include "sim/objects/orders/order_world.h"

namespace kestrum::sim {

// Move and ForceMove: a unit, a building with a rally point or a building
// that undeploys; to a cell, a wall or a techno; never onto an own selected
// unit. Not while movement is disabled; into shroud only with MoveToShroud.
class MoveOrder : public Order {
 public:
  MoveOrder(OrderType type, OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
  bool onAdd(UnitOrderTrait& unitOrders, bool queued) override;
  bool forced() const { return orderType == OrderType::ForceMove; }
};

// Attack, ForceAttack and PlaceBomb: a unit with an attack, a legal target
// and a weapon chosen against it. Plain attacks never use an Ivan bomb
// weapon, PlaceBomb only that; C4 infantry against a building plants C4.
class AttackOrder : public Order {
 public:
  AttackOrder(OrderType type, OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
  bool forced() const { return orderType == OrderType::ForceAttack; }
  // C4 infantry against a building: the attack plants a charge.
  bool isC4Attack() const;
};

// AttackMove: a unit with an attack that does not prevent attack moves, to
// a cell (shroud as Move) or at a target.
class AttackMoveOrder : public Order {
 public:
  AttackMoveOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
};

// Guard (in place) and GuardArea (an area): any unit.
class GuardOrder : public Order {
 public:
  GuardOrder(OrderType type, OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  TaskList process() override;
};

// Capture: engineer infantry against a capturable, non-friendly building
// that is neither destroyed nor building down; or a hijacker against a
// non-friendly vehicle it may take.
class CaptureOrder : public Order {
 public:
  CaptureOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
  bool onAdd(UnitOrderTrait& unitOrders, bool queued) override;
  bool isHijack() const;
};

// Occupy: enter a building by the first variant that applies (enter_building
// has the variants and their entry rules).
class OccupyOrder : public Order {
 public:
  OccupyOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
  bool onAdd(UnitOrderTrait& unitOrders, bool queued) override;
};

// Deploy and DeploySelected: deployers, vehicles that deploy into a building
// that could be placed at their cell, transports with passengers that may
// unload, factories (made primary), occupied garrisons and bunkers.
class DeployOrder : public Order {
 public:
  DeployOrder(OrderType type, OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
  bool onAdd(UnitOrderTrait& unitOrders, bool queued) override;
};

// Stop: any techno.
class StopOrder : public Order {
 public:
  StopOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  TaskList process() override;
};

// Cheer: infantry standing or guarding.
class CheerOrder : public Order {
 public:
  CheerOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  TaskList process() override;
};

// Dock: a unit at a ready friendly building that has a dock for it: a
// harvester at a refinery, any vehicle at a repair pad, or a building named
// in its own dock list.
class DockOrder : public Order {
 public:
  DockOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  TaskList process() override;
};

// Gather: a harvester vehicle on an ore cell that is not hidden.
class GatherOrder : public Order {
 public:
  GatherOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
};

// Repair: engineer infantry on a damaged repairable building of a friend or
// of a neutral owner, or on a bridge repair hut.
class RepairOrder : public Order {
 public:
  RepairOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  TaskList process() override;
  bool onAdd(UnitOrderTrait& unitOrders, bool queued) override;
};

// Scatter: any unit moves a short distance.
class ScatterOrder : public Order {
 public:
  ScatterOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
};

// EnterTransport: a unit that fits into a friendly transport.
class EnterTransportOrder : public Order {
 public:
  EnterTransportOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  bool isAllowed() const override;
  TaskList process() override;
};

// DetonateBomb: the target carries a bomb of the unit's owner that may be
// set off by hand.
class DetonateBombOrder : public Order {
 public:
  DetonateBombOrder(OrderWorld& world, const OrderSelection* selection);
  bool isValid() const override;
  TaskList process() override;
};

}  // namespace kestrum::sim
