#pragma once
// A stand-in match for the turn managers: its "world" is one number that
// every processed action and every tick stirs, so any lost, repeated,
// reordered or changed action shows in the hash. It has one value that no
// action produces (`bonus`), which only a restored world state brings back.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/turns/turn_game.h"

namespace kestrum::sim::turns::testing {

class TurnGameDouble : public TurnGame {
 public:
  std::uint32_t tick = 0;
  std::uint32_t state = 17;
  std::uint32_t bonus = 0;
  bool ended = false;
  bool canRestore = true;
  std::vector<std::string> processed;  // "P${player}:${type}" in processing order
  BoxedVar<double> desired{1};
  BoxedVar<double> current{1};
  std::vector<std::string> players = {"Alice", "Bob"};
  std::optional<std::uint8_t> local = 0;

  std::uint32_t currentTick() const override { return tick; }
  bool hasEnded() const override { return ended; }
  void update() override {
    stir(0xA5A5);
    ++tick;
  }
  std::uint32_t getHash() const override { return state ^ (bonus * 0x9E3779B9u) ^ tick; }

  // A DebugCommand whose text is "boom" fails to process.
  void processAction(Action& action) override {
    if (!action.isValid()) return;
    const auto bytes = action.serialize();
    if (action.actionType() == ActionType::DebugCommand && bytes.size() > 1 && bytes[1] == 'b') {
      throw std::runtime_error("boom");
    }
    const std::string seen = "P" + std::to_string(action.player.value_or(99)) + ":" + std::string(action.typeName());
    if (action.actionType() == ActionType::NoAction) {  // the filler changes nothing
      processed.push_back(seen);
      return;
    }
    stir(static_cast<std::uint32_t>(action.actionType()) * 1000 + action.player.value_or(99));
    for (auto b : bytes) stir(b);
    processed.push_back(seen);
  }

  BoxedVar<double>& desiredSpeed() override { return desired; }
  BoxedVar<double>& speed() override { return current; }
  std::optional<std::uint8_t> localPlayerNumber() const override { return local; }
  std::optional<std::uint8_t> playerNumber(std::string_view name) const override {
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (players[i] == name) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
  }
  const ActionNames& actionNames() const override { return names_; }

  bool restoresWorldState() const override { return canRestore; }
  bool restoresExtensionState() const override { return canRestore; }
  std::string captureWorldState() const override {
    return std::to_string(tick) + " " + std::to_string(state) + " " + std::to_string(bonus);
  }
  std::string captureExtensionState() const override { return "ext"; }
  void restoreWorldState(std::string_view text) override {
    unsigned t = 0, s = 0, b = 0;
    if (std::sscanf(std::string(text).c_str(), "%u %u %u", &t, &s, &b) != 3) {
      throw std::invalid_argument("Invalid world state: expected three numbers");
    }
    tick = t;
    state = s;
    bonus = b;
  }
  void restoreExtensionState(std::string_view text) override {
    if (text != "ext") throw std::invalid_argument("Invalid extension state");
  }

 private:
  void stir(std::uint32_t v) { state = (state ^ v) * 16777619u; }
  ActionNames names_;
};

}  // namespace kestrum::sim::turns::testing
