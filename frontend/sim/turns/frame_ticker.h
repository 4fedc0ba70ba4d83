#pragma once
// FrameTicker: how many ticks the page's frame loop runs in one display frame.
//
// Model
// - Time is the page's time in milliseconds, handed in (the simulation reads
//   no time of its own). Ticks due at `now` = floor((now - start) / turn
//   length) - ticks run since start; start and the count reset whenever the
//   turn length changes (a speed change, a pause).
// - When the manager reported on its last turn that it is waiting (returned
//   false), or frame skipping is off and more than one tick is due, one tick
//   runs in this frame. Otherwise ticks run until the due ones are done or
//   the frame's budget, max(skip budget, min(100 ms, due * turn length)), is
//   spent (measured with the time source passed in).
// - The interpolation factor for drawing is clamp((elapsed - ticks run * turn
//   length) / turn length, 0, 1).
// - While the page is hidden and the match keeps running, a 1-second timer
//   calls onBackgroundTimer: every due tick runs, one at a time while the
//   manager waits.
// - An exception from doGameTurn puts the manager into its error state and is
//   reported in the frame's result; a manager in error state is not called.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim/turns/turn_manager.h"

namespace kestrum::sim::turns {

class FrameTicker {
 public:
  struct Options {
    bool frameSkip = true;
    double skipBudgetMs = 0;
  };
  struct FrameResult {
    int ticksRun = 0;
    double interpolation = 0;
    std::optional<std::string> error;  // what doGameTurn threw
  };
  using TimeSource = std::function<double()>;

  FrameTicker() = default;
  explicit FrameTicker(Options options) : options_(options) {}

  FrameResult onFrame(TurnManagerBase& manager, double now, const TimeSource& readTime);
  FrameResult onBackgroundTimer(TurnManagerBase& manager, double now);

 private:
  double dueTicks(TurnManagerBase& manager, double now);
  // One doGameTurn; false when it did not advance or threw.
  bool runTick(TurnManagerBase& manager, double now, FrameResult& result);
  double interpolation(double now) const;

  Options options_;
  bool started_ = false;
  double start_ = 0;
  double turnLength_ = 0;
  double ticksRun_ = 0;
  bool waiting_ = false;
};

}  // namespace kestrum::sim::turns
