#pragma once
// ActionFactory: makes an empty action of a wire type.
//
// Model
// - A map from action type to a maker, filled by one registration step
//   (`registerActionTypes`) with all sixteen types; `create` of a type without
//   a maker throws ActionFactoryError "No factory registered for action type
//   ${type}".
// - The makers of DropPlayer and ResignGame give the action the local player's
//   name (none during replay playback), which their processing needs.
// - `decode` is the door for peer and file input: an unknown type or a payload
//   that does not fit gives an action that is not valid (or none for an
//   unknown type), never an exception.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "sim/turns/actions.h"

namespace kestrum::sim::turns {

class ActionFactoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ActionFactory {
 public:
  using Maker = std::function<std::unique_ptr<Action>()>;

  void registerMaker(std::uint8_t type, Maker maker);
  bool has(std::uint8_t type) const { return type < makers_.size() && makers_[type] != nullptr; }
  std::unique_ptr<Action> create(std::uint8_t type) const;
  std::unique_ptr<Action> create(ActionType type) const { return create(static_cast<std::uint8_t>(type)); }
  // The action of `type` read from `payload`; nullptr for a type without a maker.
  std::unique_ptr<Action> decode(std::uint8_t type, std::span<const std::uint8_t> payload) const;

 private:
  std::array<Maker, 256> makers_{};
};

// Registers every action type; `localPlayerName` is none during playback.
void registerActionTypes(ActionFactory& factory, std::optional<std::string> localPlayerName);

// A factory with every type registered.
ActionFactory makeActionFactory(std::optional<std::string> localPlayerName = {});

}  // namespace kestrum::sim::turns
