#pragma once
// TransportTrait: the passengers a unit or building carries.
//
// Model
// - `passengers` in the order they entered; the last one leaves first.
// - Room: every passenger takes its rules' Size; the sum stays within the
//   rules' Passengers. A unit fits when it is infantry or a vehicle (aircraft
//   and buildings never ride), its Size is within the transport's SizeLimit
//   (a limit of 0 takes only Size 1), and its Size fits the room left.
// - `loadQueue`: units waiting to enter, first in line first; a unit walks in
//   only when it is first (entering.h).
// - `evacuation`: None, OnlyPassengers or All while an unload runs; an unload
//   ordered while one runs forces a complete evacuation.
// - Passengers are in limbo (LimboData.inTransport); entering and leaving go
//   through the game's limbo operations, never through this trait alone.
#include <cstdint>
#include <vector>

#include "data/rules/state_value.h"
#include "sim/traits/trait.h"

namespace kestrum::sim {

class GameObject;
class Techno;

enum class EvacuationMode : std::uint8_t { None = 0, OnlyPassengers = 1, All = 2 };

class TransportTrait : public Trait {
 public:
  explicit TransportTrait(Techno& self);

  Techno& self;
  std::vector<Techno*> passengers;
  std::vector<Techno*> loadQueue;
  EvacuationMode evacuation = EvacuationMode::None;
  bool unloading = false;

  double capacity() const;
  double usedRoom() const;
  bool canFit(const Techno& unit) const;
  bool isEmpty() const { return passengers.empty(); }
  bool isOpenTopped() const;
  bool isGunner() const;

  void addPassenger(Techno& unit);
  // Removes and returns the last passenger, nullptr when empty.
  Techno* takeLastPassenger();
  void joinQueue(Techno& unit);
  void leaveQueue(const Techno& unit);
  bool isFirstInQueue(const Techno& unit) const;

  std::uint32_t getHash() const override;
};

}  // namespace kestrum::sim
