/*
 * Keeps two ordered lists for a transport: the passengers inside and the units queued to board.
 * Room is worked out from the passengers' sizes on each call instead of being stored, so it
 * follows the list. Both lists hold plain pointers and the trait owns none of the units.
 */
#include "sim/objects/entering/transport_trait.h"

#include <algorithm>
#include <string>

#include "base/hash/fnv.h"
#include "data/rules/techno_rules.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

TransportTrait::TransportTrait(Techno& owner) : self(owner) {}

double TransportTrait::capacity() const { return self.technoRules().passengers; }

double TransportTrait::usedRoom() const {
  double used = 0;
  for (const Techno* p : passengers) used += p->technoRules().size;
  return used;
}

// Queued units reserve no room, so the answer can change while a unit waits.
bool TransportTrait::canFit(const Techno& unit) const {
  if (!unit.isInfantry() && !unit.isVehicle()) return false;
  if (&unit == &self) return false;
  const double size = unit.technoRules().size;
  const double limit = self.technoRules().sizeLimit;
  if (size > std::max(1.0, limit)) return false;
  // With a capacity of 5 and 3 used, a size of 2 still fits and a size of 3 does not.
  return usedRoom() + size <= capacity();
}

bool TransportTrait::isOpenTopped() const { return self.technoRules().openTopped; }
bool TransportTrait::isGunner() const { return self.technoRules().gunner; }

// Nothing is checked here; canFit has to be asked before.
void TransportTrait::addPassenger(Techno& unit) { passengers.push_back(&unit); }

Techno* TransportTrait::takeLastPassenger() {
  if (passengers.empty()) return nullptr;
  Techno* last = passengers.back();
  passengers.pop_back();
  return last;
}

void TransportTrait::joinQueue(Techno& unit) {
  // Joining again keeps the unit's first place in line.
  if (std::find(loadQueue.begin(), loadQueue.end(), &unit) == loadQueue.end()) loadQueue.push_back(&unit);
}

void TransportTrait::leaveQueue(const Techno& unit) {
  loadQueue.erase(std::remove(loadQueue.begin(), loadQueue.end(), &unit), loadQueue.end());
}

bool TransportTrait::isFirstInQueue(const Techno& unit) const {
  return !loadQueue.empty() && loadQueue.front() == &unit;
}

std::uint32_t TransportTrait::getHash() const {
  std::vector<HashItem> items;
  items.emplace_back("TransportTrait");
  items.emplace_back(static_cast<double>(evacuation));
  items.emplace_back(unloading ? 1 : 0);
  for (const Techno* p : passengers) items.emplace_back(static_cast<double>(p->id));
  // The marker separates the lists, so a unit that is riding gives different items from the same
  // unit queueing.
  items.emplace_back("queue");
  for (const Techno* q : loadQueue) items.emplace_back(static_cast<double>(q->id));
  return fnv32aStrings(std::span<const HashItem>(items));
}

}  // namespace kestrum::sim
