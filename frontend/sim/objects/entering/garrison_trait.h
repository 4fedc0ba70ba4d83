#pragma once
// Buildings that units go into and fight from.
//
// GarrisonTrait (CanBeOccupied): infantry occupants up to the rules'
// MaxNumberOccupants, in the order they entered. A garrison takes Occupier
// infantry while it has room; whose building it is decides the entry
// (enter_building.h): a neutral building becomes the first occupant's.
//
// TankBunkerTrait (Bunker): at most one vehicle stored in the bunker.
//
// Occupants are in limbo; they come back through the game's unlimbo.
#include <cstdint>
#include <vector>

#include "sim/traits/trait.h"

namespace kestrum::sim {

class Player;
class Techno;

class GarrisonTrait : public Trait {
 public:
  explicit GarrisonTrait(Techno& self);
  Techno& self;
  std::vector<Techno*> occupants;
  // The owner before the first occupant took a neutral building, restored
  // when the last one leaves.
  Player* trueOwner = nullptr;

  double maxOccupants() const;
  bool accepts(const Techno& unit) const;
  bool isOccupied() const { return !occupants.empty(); }
  std::uint32_t getHash() const override;
};

class TankBunkerTrait : public Trait {
 public:
  explicit TankBunkerTrait(Techno& self);
  Techno& self;
  Techno* occupant = nullptr;
  bool isOccupied() const { return occupant != nullptr; }
  std::uint32_t getHash() const override;
};

}  // namespace kestrum::sim
