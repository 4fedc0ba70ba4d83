#pragma once
// StatefulTrait: what an object trait with runtime state adds to Trait so that
// the object's capture and restore can carry it. `stateName` is the trait's
// name as hashes and saves give it (the first item of its getHash); the
// captured record starts with a version and restoreState is strict (it checks
// the whole record and throws std::invalid_argument naming the trait before
// it changes anything). Most traits derive all three from a field table
// (trait_state.h).
#include <string_view>

#include "data/rules/state_value.h"

namespace kestrum::sim {

class StatefulTrait {
 public:
  virtual ~StatefulTrait() = default;
  virtual std::string_view stateName() const = 0;
  virtual data::StateValue captureState() const = 0;
  virtual void restoreState(const data::StateValue& state) = 0;
};

}  // namespace kestrum::sim
