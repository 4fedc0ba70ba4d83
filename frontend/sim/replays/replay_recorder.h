#pragma once
// ReplayRecorder: writes the running replay of a match as it is played.
//
// Model
// - The turn manager calls recordActions(t, actions) with the actions it is
//   about to process in tick t, before they are processed, so a record and a
//   checkpoint of tick t describe the world as the tick begins. Every action
//   but the NoAction filler is recorded (action_records.h).
// - After the records, when t > 0 is a multiple of 300 and no checkpoint is
//   there for t yet, { t, hash } is appended. The single-player manager calls
//   the recorder only for ticks with actions; a caller that wants a checkpoint
//   every 300 ticks whatever happens calls it every tick (an empty list
//   records nothing but the checkpoint).
// - Chat to everyone and taunts become event records of the sender's player
//   number; a name that no player has cannot be recorded (ReplayFormatError
//   "Replay player is not registered in the canonical PlayerList").
// - finish(t, timestamp) gives the replay ended at tick t: the finished tick,
//   the saving time, and a checkpoint of tick t (unless one is there), so that
//   playback checks the world at its very end.
// - A resumed match records on from its save (continuing): the save's
//   records, checkpoints and options, its name without the "[SAVE] " or
//   "[AUTO] " prefix, and no world or extension state.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/replays/replay.h"
#include "sim/turns/turn_game.h"

namespace kestrum::sim::replays {

class ReplayRecorder {
 public:
  static constexpr std::uint32_t kCheckpointInterval = 300;

  ReplayRecorder(const turns::TurnGame& game, ReplayHeader header);
  static ReplayRecorder continuing(const turns::TurnGame& game, const Replay& save);

  void recordActions(std::uint32_t tick, std::span<const turns::Action* const> actions);
  // The actions of tick t in their wire form, exactly as they came (a
  // headless run's actions file), with the same filler rule and checkpoint.
  void recordWireActions(std::uint32_t tick, std::span<const ReplayActionRecord> records);
  void recordChatMessage(std::uint32_t tick, std::string_view playerName, std::string_view text);
  void recordTaunt(std::uint32_t tick, std::string_view playerName, int number);

  const Replay& replay() const { return replay_; }
  Replay& replay() { return replay_; }
  Replay finish(std::uint32_t tick, double timestamp) const;

 private:
  std::uint8_t senderNumber(std::string_view playerName) const;
  void addCheckpoint(Replay& replay, std::uint32_t tick) const;

  const turns::TurnGame* game_;
  Replay replay_;
};

}  // namespace kestrum::sim::replays
