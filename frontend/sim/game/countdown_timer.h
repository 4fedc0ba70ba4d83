#pragma once
// CountdownTimer: the mission countdown that triggers start, stop, set, extend
// and label, and whose expiry they react to.
//
// Model
// - `ticks` is the time left, a whole number of ticks, never below 0 and never
//   above 2^53 - 1 (so it always survives a save as a plain number); `running`
//   says whether it counts down; `label` is the text shown beside it.
// - getSeconds() = floor(ticks / 15). setSeconds(s) sets ticks to
//   floor(15 * s) and addSeconds(s) adds floor(15 * s); both clamp the result
//   into the range above (a NaN result counts as 0). Neither starts the timer.
// - update(events) is the timer's step of the tick: while running, ticks drop
//   by 1; when they are 0 the timer stops and dispatches TimerExpire, once. A
//   timer started at 0 expires on its next update.
// - The state is described once in a field table (trait_state.h) that drives
//   getHash ("countdown-timer", ticks, running, label), captureState
//   (version 1) and the strict restoreState.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/js_number.h"
#include "data/rules/state_value.h"
#include "sim/game/event_bus.h"
#include "sim/traits/trait_state.h"

namespace kestrum::sim {

class CountdownTimer {
 public:
  static constexpr std::string_view kHashName = "countdown-timer";
  static constexpr double kStateVersion = 1;
  static constexpr double kMaxTicks = kestrum::kMaxSafeInteger;

  double ticks() const { return ticks_; }
  bool running() const { return running_; }
  const std::string& label() const { return label_; }

  double getSeconds() const;
  void setSeconds(double seconds);
  void addSeconds(double seconds);
  void start() { running_ = true; }
  void stop() { running_ = false; }
  void setLabel(std::string label) { label_ = std::move(label); }

  void update(EventBus& events);

  std::uint32_t getHash() const;
  StateValue captureState() const;
  // Throws std::invalid_argument ("Invalid countdown timer state: ticks", ...)
  // and leaves the timer unchanged when the record does not fit.
  void restoreState(const StateValue& state);

  static const StateTable<CountdownTimer>& stateTable();

 private:
  double ticks_ = 0;
  bool running_ = false;
  std::string label_;
};

}  // namespace kestrum::sim
