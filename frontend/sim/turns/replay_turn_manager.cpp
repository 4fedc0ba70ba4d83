/*
 * Plays a recorded match by feeding its records into a freshly built game, tick by tick. init must
 * run before any turn, because the constructor leaves the manager without a game. Each turn
 * compares the hash, processes the recorded actions, updates the game and then emits the recorded
 * events. Rewinding builds another game and resets the tick cursors, while the base speed and its
 * multiple live in the manager and carry over.
 */
#include "sim/turns/replay_turn_manager.h"

#include "base/log.h"

namespace kestrum::sim::turns {

void checkReplayPlayable(const replays::ReplayHeader& header, std::string_view engineVersion,
                         std::string_view modHash) {
  // The version is compared first, so a replay that differs in both reports the version.
  if (header.engineVersion != engineVersion) throw ReplayRefusedError("GUI:ReplayVersionMismatch");
  if (header.modHash != modHash) throw ReplayRefusedError("GUI:ReplayModMismatch");
}

void checkMapDigest(std::string_view recordedDigest, std::string_view mapDigest) {
  if (recordedDigest != mapDigest) throw ReplayRefusedError("Map digest mismatch");
}

ReplayTurnManager::ReplayTurnManager(replays::Replay replay, GameMaker makeGame)
    : TurnManagerBase(nullptr), replay_(std::move(replay)), makeGame_(std::move(makeGame)) {}

void ReplayTurnManager::init() {
  startGame();
  // Read here and not in startGame, so a rewind keeps the first game's speed as the base.
  baseSpeed_ = game().speed().value();
}

void ReplayTurnManager::startGame() {
  auto game = makeGame_(replay_.header);
  if (!game) throw std::logic_error("The replay's game could not be built");
  // This must precede the move below. setGame unsubscribes from the old game's speed, and the move
  // then destroys that game.
  setGame(game.get());
  ownedGame_ = std::move(game);
  actionTicks_ = replays::ReplayTicks<replays::ReplayActionRecord>(replay_.actions);
  eventTicks_ = replays::ReplayTicks<replays::ReplayEventRecord>(replay_.events);
  finished_ = false;
  setErrorState(false);
  // Watches the new game's speed again, as setGame dropped the subscription. The qualified call
  // avoids this class's own init, which would call startGame again.
  TurnManagerBase::init();
}

bool ReplayTurnManager::doGameTurn(double) {
  if (getErrorState() || finished_) return false;
  const auto tick = game().currentTick();
  // The finished tick itself is not updated: with finishedTick 100, tick 99 is the last to run.
  if (tick >= replay_.header.finishedTick) {
    restoreRecordedStates(tick);
    verifyHash(tick);
    // Set before the dispatch, so a listener that rewinds does not have its reset overwritten
    // afterwards.
    finished_ = true;
    onFinished.dispatch();
    return false;
  }
  // A checkpoint describes the world before the actions of its tick, so the check has to come
  // first.
  verifyHash(tick);
  for (const auto* record : actionTicks_.take(tick)) {
    try {
      auto action = factory_.decode(record->actionType, record->payload);
      if (!action) throw std::runtime_error("unknown action type " + std::to_string(record->actionType));
      action->player = record->playerNumber;
      game().processAction(*action);
    } catch (const std::exception& e) {
      logWarning("[ReplayTurnManager] Failed to replay action at tick " + std::to_string(tick) + ": " + e.what());
    }
  }
  game().update();
  for (const auto* event : eventTicks_.take(tick)) onReplayEvent.dispatch(*event);
  applyPendingSpeedChange();
  return true;
}

void ReplayTurnManager::verifyHash(std::uint32_t tick) const {
  for (const auto& checkpoint : replay_.checkpoints) {
    if (checkpoint.tick != tick) continue;
    // The hash is computed only when the tick has a checkpoint; a tick without one passes
    // unchecked.
    const auto actual = game().getHash();
    if (actual != checkpoint.hash) {
      throw ReplayDesyncError("[ReplayTurnManager] Desync detected at tick " + std::to_string(tick) +
                              ": expected=" + std::to_string(checkpoint.hash) + ", actual=" + std::to_string(actual));
    }
    return;
  }
}

void ReplayTurnManager::restoreRecordedStates(std::uint32_t tick) {
  const auto fail = [&](const char* part, const std::exception& e) {
    // With the error state set, later turns return false until a rewind clears it.
    setErrorState(true);
    throw std::runtime_error("[ReplayTurnManager] Cannot restore " + std::string(part) + " state at tick " +
                             std::to_string(tick) + ": " + e.what());
  };
  if (replay_.worldState) {
    try {
      game().restoreWorldState(*replay_.worldState);
    } catch (const std::exception& e) {
      fail("world", e);
    }
  }
  if (replay_.extensionState) {
    try {
      game().restoreExtensionState(*replay_.extensionState);
    } catch (const std::exception& e) {
      fail("extension", e);
    }
  }
}

void ReplayTurnManager::rewind() {
  const bool paused = isPaused();
  const double multiple = multiple_;
  startGame();
  if (paused) {
    // Set directly because pause() returns early while the manager is already paused. The new game
    // would otherwise run at its own speed.
    game().desiredSpeed().setValue(kPausedSpeed);
  } else if (multiple != 1) {
    game().desiredSpeed().setValue(baseSpeed_ * multiple);
  }
}

void ReplayTurnManager::play() {
  multiple_ = 1;
  leavePause();
  game().desiredSpeed().setValue(baseSpeed_);
}

void ReplayTurnManager::cycleSpeed() {
  multiple_ = multiple_ >= 16 ? 1 : multiple_ * 2;
  // While paused only the multiple changes, so pressing the button does not start the game moving.
  if (!isPaused()) game().desiredSpeed().setValue(baseSpeed_ * multiple_);
}

}  // namespace kestrum::sim::turns
