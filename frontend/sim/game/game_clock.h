#pragma once
// GameClock: the tick counter and game time of a match, and when the
// end-of-game check is due.
//
// Model
// - currentTick counts the ticks run since start (0 during the first tick);
//   currentTime is game time in milliseconds, 1000/15 more after every tick,
//   at every speed. advance() ends a tick; restart() puts both back to 0.
// - The end-of-game check runs on the first tick and then once per second of
//   game time. It is scheduled by counting ticks (every 15th tick from tick 0),
//   not by comparing game times: fifteen additions of 1000/15 in floating
//   point fall short of 1000, and a time comparison would check at ticks 0,
//   16, 31, 47 ... Counting also makes the schedule a function of the tick
//   alone, so a match resumed from a save checks at the same ticks as one that
//   never stopped.
// - lastGameEndCheck is the game time of the last check (absent before the
//   first), kept for the world's debug dump.
#include <optional>

#include "sim/game/game_speed.h"

namespace kestrum::sim {

class GameClock {
 public:
  static constexpr int kEndCheckIntervalTicks = GameSpeed::BASE_TICKS_PER_SECOND;

  double currentTick() const { return currentTick_; }
  double currentTime() const { return currentTime_; }
  std::optional<double> lastGameEndCheck() const { return lastGameEndCheck_; }

  void restart();
  void advance();
  // Puts the clock where a saved match stood (a whole, non-negative tick count
  // and a finite time; std::invalid_argument otherwise).
  void restore(double tick, double time);

  bool endCheckDue() const;
  void noteEndCheck() { lastGameEndCheck_ = currentTime_; }

 private:
  double currentTick_ = 0;
  double currentTime_ = 0;
  std::optional<double> lastGameEndCheck_;
};

}  // namespace kestrum::sim
