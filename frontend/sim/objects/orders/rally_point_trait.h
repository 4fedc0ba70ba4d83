#pragma once
// RallyPointTrait: where a unit factory sends the units it makes. A move
// order given to the factory moves the point (and dispatches
// RallyPointChange) instead of becoming a task; Stop resets it.
#include <cstdint>

#include "sim/traits/trait.h"

namespace kestrum::sim {

class Tile;

class RallyPointTrait : public Trait {
 public:
  Tile* rallyPoint = nullptr;
  void reset() { rallyPoint = nullptr; }
  std::uint32_t getHash() const override;
};

}  // namespace kestrum::sim
