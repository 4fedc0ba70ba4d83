/*
 * Decides from the rules and the occupant list whether a garrison takes one more unit, and hashes
 * who sits in a garrison or a tank bunker.
 */
#include "sim/objects/entering/garrison_trait.h"

#include "base/hash/fnv.h"
#include "data/rules/techno_rules.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

GarrisonTrait::GarrisonTrait(Techno& owner) : self(owner) {}

double GarrisonTrait::maxOccupants() const { return self.technoRules().maxNumberOccupants; }

bool GarrisonTrait::accepts(const Techno& unit) const {
  // The comparison is strict: with a maximum of 5, a fifth unit gets in while 4 are inside, and a
  // maximum of 0 refuses everyone.
  return unit.isInfantry() && unit.technoRules().occupier && static_cast<double>(occupants.size()) < maxOccupants();
}

std::uint32_t GarrisonTrait::getHash() const {
  std::vector<HashItem> items;
  items.emplace_back("GarrisonTrait");
  for (const Techno* o : occupants) items.emplace_back(static_cast<double>(o->id));
  return fnv32aStrings(std::span<const HashItem>(items));
}

TankBunkerTrait::TankBunkerTrait(Techno& owner) : self(owner) {}

std::uint32_t TankBunkerTrait::getHash() const {
  // An empty bunker still adds an item, -1.
  return fnv32aStrings({"TankBunkerTrait", occupant ? static_cast<double>(occupant->id) : -1.0});
}

}  // namespace kestrum::sim
