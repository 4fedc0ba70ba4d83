#pragma once
// The traits of the order system, attached by the object factory at their
// slots: UnitOrderTrait (first in the list, so it ticks first), the
// transport trait (rules with Passengers, once), the garrison (CanBeOccupied),
// the tank bunker (Bunker) and the rally point (factories of units).
namespace kestrum::sim {

class ObjectFactory;

void registerOrderTraitAttachers(ObjectFactory& factory);

}  // namespace kestrum::sim
