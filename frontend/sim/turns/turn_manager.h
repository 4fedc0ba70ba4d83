#pragma once
// Turn managers: who carries actions to the tick that processes them, and who
// runs the ticks.
//
// Model
// - A turn manager lives for one match: built after loading, init() at game
//   start, doGameTurn(now) once per due tick (frame_ticker.h calls it),
//   dispose() when the match screen is left. doGameTurn returns false when it
//   did not advance the world (waiting, finished, or in error state).
// - Turn length (real milliseconds per tick) is 1000 / (speed * 15). A change
//   of the game's desiredSpeed only raises a flag; after the next processed
//   tick the manager copies desiredSpeed into speed and recomputes the turn
//   length, so a speed change never lands in the middle of a tick.
// - Pausing sets desiredSpeed to 2^-52, which makes a turn practically
//   endless; resuming sets it back and runs one turn at once, so the new
//   speed applies immediately.
// - A manager in error state does not advance; the frame loop puts it there
//   when doGameTurn throws.
//
// TurnManager is the single-player manager: it takes the local queue every
// turn (a NoAction filler when it is empty), records what the player issued
// except the local player's own ResignGame or DropPlayer (processing skips
// those live, and playback, having no local name, would not), and drops an
// action whose processing throws ("[TurnManager] Dropped action that failed
// to process: ${name}") while the rest go on. It also resumes a saved match:
// it replays the save's actions tick by tick, ignoring input, and at the
// save's finished tick restores the saved world state and then the saved
// extension state. LocalTurnManager is the same without recording and
// resuming, for modes that keep no replay.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/game/event_dispatcher.h"
#include "sim/replays/replay.h"
#include "sim/replays/replay_recorder.h"
#include "sim/replays/replay_ticks.h"
#include "sim/turns/action_factory.h"
#include "sim/turns/action_logger.h"
#include "sim/turns/action_queue.h"
#include "sim/turns/turn_game.h"

namespace kestrum::sim::turns {

// The desired speed of a paused game (2^-52).
inline constexpr double kPausedSpeed = std::numeric_limits<double>::epsilon();

class TurnManagerBase {
 public:
  explicit TurnManagerBase(TurnGame* game) : game_(game) {}
  virtual ~TurnManagerBase();
  TurnManagerBase(const TurnManagerBase&) = delete;
  TurnManagerBase& operator=(const TurnManagerBase&) = delete;

  virtual void init();
  virtual bool doGameTurn(double now) = 0;
  virtual void dispose();

  double getTurnMillis() const { return turnMillis_; }
  void setErrorState(bool error) { error_ = error; }
  bool getErrorState() const { return error_; }

  void pause();
  bool isPaused() const { return paused_; }
  // Back to the speed before the pause, and one turn at once.
  void resume(double now);

  // The actions the local player issued in a turn, after they were recorded.
  EventDispatcher<std::span<const Action* const>> onActionsSent;

 protected:
  TurnGame& game() const { return *game_; }
  void setGame(TurnGame* game);
  void computeGameTurn(double speed);
  // Forgets a pause without touching the speed (the caller sets it).
  void leavePause() { paused_ = false; }
  // After a processed tick: desiredSpeed becomes speed when it changed.
  void applyPendingSpeedChange();

 private:
  void watchSpeed();

  TurnGame* game_;
  double turnMillis_ = 1000.0 / 15;
  bool speedChangePending_ = false;
  bool error_ = false;
  bool paused_ = false;
  double speedBeforePause_ = 1;
  Unsubscribe unwatchSpeed_;
};

enum class SaveKind { User, Auto };

class TurnManager : public TurnManagerBase {
 public:
  // `recorder` may be null (nothing is recorded, nothing can be saved);
  // `logger` may be null (no action log).
  TurnManager(TurnGame& game, ActionQueue& queue, const ActionFactory& factory,
              replays::ReplayRecorder* recorder = nullptr, const ActionLogger* logger = nullptr);

  // Before init: the match is the save's, rebuilt by replaying it.
  void resumeFrom(replays::Replay save);
  bool isResuming() const { return resume_.has_value(); }

  bool doGameTurn(double now) override;

  // A save of the match as it stands: the running replay, the world and
  // extension states (a part that cannot be captured is logged and left
  // out), finished at the current tick and named "[SAVE] ${map} - ${n}min"
  // or "[AUTO] ..." (n = floor(tick / 900); the map defaults to "Skirmish").
  replays::Replay createCheckpointReplay(SaveKind kind, std::optional<std::string> mapName, double timestamp) const;

 private:
  void replaySavedTick();
  void finishResume();
  void processLocalActions();
  void logAction(const Action& action) const;

  ActionQueue& queue_;
  const ActionFactory& factory_;
  replays::ReplayRecorder* recorder_;
  const ActionLogger* logger_;
  std::optional<replays::Replay> resume_;
  replays::ReplayTicks<replays::ReplayActionRecord> resumeTicks_;
};

// The plain local manager: the single-player turn without replay or saves.
class LocalTurnManager : public TurnManager {
 public:
  LocalTurnManager(TurnGame& game, ActionQueue& queue, const ActionFactory& factory,
                   const ActionLogger* logger = nullptr)
      : TurnManager(game, queue, factory, nullptr, logger) {}
};

// "[SAVE] ${map} - ${minutes}min" / "[AUTO] ..." for a save at `tick`.
std::string saveName(SaveKind kind, std::optional<std::string> mapName, std::uint32_t tick);

}  // namespace kestrum::sim::turns
