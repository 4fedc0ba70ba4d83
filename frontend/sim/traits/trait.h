#pragma once
// Trait: a piece of behaviour attached to the Game or to a game object.
//
// Model
// - A trait is held by exactly one TraitList, which owns it. What it reacts to
//   is the notification interfaces it implements (notify.h); the list's
//   owner calls them in list order.
// - A stateful trait follows the one shape of the code base: an immutable
//   rules record it reads, runtime fields, getHash beginning with its name
//   through fnv32aStrings, captureState with a version and a strict
//   restoreState (trait_state.h derives all three from one field table).
// - getHash is what the world hash takes in for this trait; a trait without
//   state keeps the default 0.
// - dispose() releases what the trait holds outside itself (subscriptions,
//   registrations); it runs once, when the list is disposed at the end of the
//   match, before the trait is destroyed.
#include <cstdint>

namespace kestrum::sim {

class Trait {
 public:
  virtual ~Trait() = default;
  virtual std::uint32_t getHash() const { return 0; }
  virtual void dispose() {}
};

}  // namespace kestrum::sim
