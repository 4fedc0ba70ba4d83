#pragma once
// TurnGame: what a turn manager needs of the match it drives.
//
// Model
// - A turn manager only ever does three things to the world, in this order
//   within one turn: it processes the actions of the current tick
//   (processAction), it runs the tick (update), and between turns it reads
//   the tick counter and the world hash. `Game` answers through an adapter;
//   tests drive the managers through small stand-ins.
// - currentTick() is the tick the next update() runs (0 before the first).
// - processAction(action) processes one action for `action.player`, which the
//   manager has set. It throws when processing fails; the manager decides
//   whether the failure drops the action or stops the match. An action that
//   is invalid (its payload did not fit, or its ids or cells do not exist)
//   does nothing and does not throw.
// - The speed boxes are the game's own: the manager watches desiredSpeed and
//   copies it into speed after the next processed tick.
// - World and extension state are JSON texts (saves carry them). A game whose
//   state cannot be restored says so through restoresWorldState /
//   restoresExtensionState; capture throws when it fails.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/game/boxed_var.h"
#include "sim/turns/actions.h"

namespace kestrum::sim::turns {

class TurnGame {
 public:
  virtual ~TurnGame() = default;

  virtual std::uint32_t currentTick() const = 0;
  virtual bool hasEnded() const = 0;
  virtual void update() = 0;
  virtual std::uint32_t getHash() const = 0;
  virtual void processAction(Action& action) = 0;

  virtual BoxedVar<double>& desiredSpeed() = 0;
  virtual BoxedVar<double>& speed() = 0;

  // The number of the local player in the player list (none for a spectator
  // of a replay), and the number of a player by name (none when no player has
  // that name).
  virtual std::optional<std::uint8_t> localPlayerNumber() const = 0;
  virtual std::optional<std::uint8_t> playerNumber(std::string_view name) const = 0;
  virtual const ActionNames& actionNames() const = 0;

  virtual bool restoresWorldState() const { return false; }
  virtual bool restoresExtensionState() const { return false; }
  virtual std::string captureWorldState() const { throw std::runtime_error("World state capture is not available"); }
  virtual std::string captureExtensionState() const {
    throw std::runtime_error("Extension state capture is not available");
  }
  virtual void restoreWorldState(std::string_view) { throw std::runtime_error("Saved world state cannot be restored"); }
  virtual void restoreExtensionState(std::string_view) {
    throw std::runtime_error("Saved extension state cannot be restored");
  }
};

}  // namespace kestrum::sim::turns
