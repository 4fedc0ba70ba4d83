/*
 * Counts whole ticks down to an expiry event and converts between ticks and seconds. Both setters
 * pass through clampTicks, which keeps the stored count inside the range the state table declares.
 */
#include "sim/game/countdown_timer.h"

#include <array>
#include <cmath>

#include "sim/game/game_speed.h"

namespace kestrum::sim {
namespace {

double clampTicks(double ticks) {
  // NaN needs its own test: it fails both comparisons and would otherwise be returned as it is.
  if (std::isnan(ticks) || ticks < 0) return 0;
  return ticks > CountdownTimer::kMaxTicks ? CountdownTimer::kMaxTicks : ticks;
}

}  // namespace

const StateTable<CountdownTimer>& CountdownTimer::stateTable() {
  using Field = StateField<CountdownTimer>;
  static const std::array<Field, 3> fields = {
      Field::integer("ticks", &CountdownTimer::ticks_, 0, kMaxTicks),
      Field::flag("running", &CountdownTimer::running_),
      Field::text("label", &CountdownTimer::label_),
  };
  static const StateTable<CountdownTimer> table{kHashName, "countdown timer", kStateVersion, fields};
  return table;
}

double CountdownTimer::getSeconds() const { return std::floor(ticks_ / GameSpeed::BASE_TICKS_PER_SECOND); }

void CountdownTimer::setSeconds(double seconds) {
  ticks_ = clampTicks(std::floor(GameSpeed::BASE_TICKS_PER_SECOND * seconds));
}

// Only the added part is rounded, and downwards: 0.1 s adds floor(1.5) = 1 tick, while -0.1 s
// takes away 2.
void CountdownTimer::addSeconds(double seconds) {
  ticks_ = clampTicks(ticks_ + std::floor(GameSpeed::BASE_TICKS_PER_SECOND * seconds));
}

void CountdownTimer::update(EventBus& events) {
  if (!running_) return;
  if (ticks_ > 0) ticks_ -= 1;
  if (ticks_ > 0) return;
  // Cleared before the dispatch, so a handler that calls start() again is not overruled.
  running_ = false;
  events.dispatch(GameEvent(GameEventType::TimerExpire));
}

std::uint32_t CountdownTimer::getHash() const { return hashState(stateTable(), *this); }

StateValue CountdownTimer::captureState() const { return sim::captureState(stateTable(), *this); }

void CountdownTimer::restoreState(const StateValue& state) { sim::restoreState(stateTable(), *this, state); }

}  // namespace kestrum::sim
