/*
 * Counts the ticks and game time of a match, resets or restores both, and tells from the tick
 * alone whether the end check is due.
 */
#include "sim/game/game_clock.h"

#include <cmath>
#include <stdexcept>

#include "base/js_number.h"

namespace kestrum::sim {

void GameClock::restart() {
  currentTick_ = 0;
  currentTime_ = 0;
  lastGameEndCheck_.reset();
}

void GameClock::advance() {
  currentTick_ += 1;
  currentTime_ += GameSpeed::kGameMillisecondsPerTick;
}

void GameClock::restore(double tick, double time) {
  if (!kestrum::isSafeInteger(tick) || tick < 0) throw std::invalid_argument("Invalid game clock state: tick");
  if (!std::isfinite(time) || time < 0) throw std::invalid_argument("Invalid game clock state: time");
  currentTick_ = tick;
  currentTime_ = time;
  lastGameEndCheck_.reset();
}

// Ticks 0, 15 and 30 leave remainder 0 and are due; 16 leaves 1.
bool GameClock::endCheckDue() const { return std::fmod(currentTick_, kEndCheckIntervalTicks) == 0; }

}  // namespace kestrum::sim
