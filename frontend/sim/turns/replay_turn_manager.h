#pragma once
// ReplayTurnManager: plays a recorded match back, checking the world against
// the recorded hashes.
//
// Model
// - The caller builds the game from the replay's game id and its start
//   timestamp in milliseconds (the recorded seconds * 1000), so the random
//   generator is seeded as in the recorded match; `GameMaker` does that and is
//   called again on rewind.
// - Before a replay is played, checkReplayPlayable refuses one recorded by
//   another engine version ("GUI:ReplayVersionMismatch") or with other mods
//   ("GUI:ReplayModMismatch"), and checkMapDigest a map that is not the
//   recorded one ("Map digest mismatch"): ReplayRefusedError.
// - A turn for tick t: at the finished tick the recorded world and extension
//   states are restored when the replay carries them, the hash of t is
//   checked, and playback is finished (onFinished). Before it, the hash of t
//   is checked against its checkpoint (a mismatch throws ReplayDesyncError
//   "[ReplayTurnManager] Desync detected at tick ${t}: expected=${e},
//   actual=${a}"), the records of t are processed in file order with their
//   recorded players (a record that fails is logged and playback goes on),
//   the tick runs, and the chat and taunt events of t are emitted.
// - Controls: rewind starts over from tick 0 with a new game; play runs at the
//   base speed (the game's speed when the manager was initialised); pause as
//   every manager; the speed button cycles the multiple of the base speed
//   1, 2, 4, 8, 16, 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "sim/replays/replay.h"
#include "sim/replays/replay_ticks.h"
#include "sim/turns/action_factory.h"
#include "sim/turns/turn_manager.h"

namespace kestrum::sim::turns {

class ReplayRefusedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReplayDesyncError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void checkReplayPlayable(const replays::ReplayHeader& header, std::string_view engineVersion, std::string_view modHash);
void checkMapDigest(std::string_view recordedDigest, std::string_view mapDigest);

class ReplayTurnManager : public TurnManagerBase {
 public:
  using GameMaker = std::function<std::unique_ptr<TurnGame>(const replays::ReplayHeader&)>;

  ReplayTurnManager(replays::Replay replay, GameMaker makeGame);

  void init() override;
  bool doGameTurn(double now) override;
  bool isFinished() const { return finished_; }

  TurnGame& currentGame() const { return game(); }
  const replays::Replay& replay() const { return replay_; }

  void rewind();
  void play();
  void cycleSpeed();
  double speedMultiple() const { return multiple_; }

  EventDispatcher<const replays::ReplayEventRecord&> onReplayEvent;
  EventDispatcher<> onFinished;

 private:
  void startGame();
  void verifyHash(std::uint32_t tick) const;
  void restoreRecordedStates(std::uint32_t tick);

  replays::Replay replay_;
  GameMaker makeGame_;
  std::unique_ptr<TurnGame> ownedGame_;
  ActionFactory factory_ = makeActionFactory();
  replays::ReplayTicks<replays::ReplayActionRecord> actionTicks_;
  replays::ReplayTicks<replays::ReplayEventRecord> eventTicks_;
  bool finished_ = false;
  double baseSpeed_ = 1;
  double multiple_ = 1;
};

}  // namespace kestrum::sim::turns
