#pragma once
// GameTurns: a Game as the turn managers drive it (turn_game.h).
//
// It owns the Game when built from one (replay playback builds a new game on
// every rewind) or borrows it. Actions are processed by action_processing.h
// with the game's order selections and order factory; the action log names
// players and objects from the world.
#include <memory>

#include "sim/game/game.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/replays/world_state.h"
#include "sim/turns/action_processing.h"
#include "sim/turns/turn_game.h"

namespace kestrum::sim::turns {

class GameTurns : public TurnGame {
 public:
  explicit GameTurns(Game& game) : game_(&game), names_(game) {}
  explicit GameTurns(std::unique_ptr<Game> game) : owned_(std::move(game)), game_(owned_.get()), names_(*game_) {}

  Game& game() const { return *game_; }

  std::uint32_t currentTick() const override { return static_cast<std::uint32_t>(game_->currentTick()); }
  bool hasEnded() const override { return game_->status == GameStatus::Ended; }
  void update() override { game_->update(); }
  std::uint32_t getHash() const override { return game_->getHash(); }
  void processAction(Action& action) override { turns::processAction(*game_, action, context()); }
  BoxedVar<double>& desiredSpeed() override { return game_->desiredSpeed; }
  BoxedVar<double>& speed() override { return game_->speed; }

  std::optional<std::uint8_t> localPlayerNumber() const override {
    if (!game_->localPlayer || game_->localPlayer->playerListIndex() < 0) return std::nullopt;
    return static_cast<std::uint8_t>(game_->localPlayer->playerListIndex());
  }
  std::optional<std::uint8_t> playerNumber(std::string_view name) const override {
    for (const Player* player : game_->getAllPlayers()) {
      if (player->name() == name) return static_cast<std::uint8_t>(player->playerListIndex());
    }
    return std::nullopt;
  }
  const ActionNames& actionNames() const override { return names_; }

  bool restoresWorldState() const override { return true; }
  bool restoresExtensionState() const override { return true; }
  std::string captureWorldState() const override { return replays::captureWorldState(*game_); }
  std::string captureExtensionState() const override { return replays::captureExtensionState(*game_); }
  void restoreWorldState(std::string_view json) override { replays::restoreWorldState(*game_, json); }
  void restoreExtensionState(std::string_view json) override { replays::restoreExtensionState(*game_, json); }

 private:
  ActionContext context() { return {&game_->orderSelections(), &game_->orderFactory()}; }

  std::unique_ptr<Game> owned_;
  Game* game_;
  GameActionNames names_;
};

}  // namespace kestrum::sim::turns
