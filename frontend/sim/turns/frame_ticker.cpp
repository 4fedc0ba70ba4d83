/*
 * Converts elapsed page time into calls of doGameTurn. Both entry points ask dueTicks for the
 * backlog, work it off through runTick and finish with the interpolation factor. They share the
 * start time and tick count, so ticks run by the background timer are not run again by the next
 * frame.
 */
#include "sim/turns/frame_ticker.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"

namespace kestrum::sim::turns {

double FrameTicker::dueTicks(TurnManagerBase& manager, double now) {
  const double length = manager.getTurnMillis();
  if (!started_ || length != turnLength_) {
    started_ = true;
    start_ = now;
    turnLength_ = length;
    ticksRun_ = 0;
  }
  // With start 0, length 50, now 170 and one tick run, 3 - 1 = 2 are due.
  return std::floor((now - start_) / turnLength_) - ticksRun_;
}

bool FrameTicker::runTick(TurnManagerBase& manager, double now, FrameResult& result) {
  bool advanced = false;
  try {
    advanced = manager.doGameTurn(now);
  } catch (const std::exception& e) {
    manager.setErrorState(true);
    result.error = e.what();
    logWarning(std::string("[TurnManager] The turn failed: ") + e.what());
    return false;
  }
  waiting_ = !advanced;
  // A turn that did not advance is not counted, so it stays due and is tried again later.
  if (advanced) {
    ++ticksRun_;
    ++result.ticksRun;
  }
  return advanced;
}

double FrameTicker::interpolation(double now) const {
  if (!started_) return 0;
  return std::clamp((now - start_ - ticksRun_ * turnLength_) / turnLength_, 0.0, 1.0);
}

FrameTicker::FrameResult FrameTicker::onFrame(TurnManagerBase& manager, double now, const TimeSource& readTime) {
  FrameResult result;
  double due = dueTicks(manager, now);
  if (manager.getErrorState() || due <= 0) {
    result.interpolation = interpolation(now);
    return result;
  }
  const bool oneOnly = waiting_ || (!options_.frameSkip && due > 1);
  const double length = turnLength_;
  // Three due ticks of 20 ms give 60 ms, unless skipBudgetMs is larger.
  const double budget = std::max(options_.skipBudgetMs, std::min(100.0, due * length));
  const double began = readTime ? readTime() : now;
  while (due > 0) {
    const bool advanced = runTick(manager, now, result);
    --due;
    if (!advanced || oneOnly) break;
    if (manager.getTurnMillis() != length) break;  // the next frame starts counting anew
    // Checked after a tick, so even a spent budget lets one run; without a time source nothing
    // limits the loop here.
    if (readTime && readTime() - began >= budget) break;
  }
  result.interpolation = interpolation(now);
  return result;
}

FrameTicker::FrameResult FrameTicker::onBackgroundTimer(TurnManagerBase& manager, double now) {
  FrameResult result;
  double due = dueTicks(manager, now);
  while (due > 0 && !manager.getErrorState()) {
    const double length = turnLength_;
    if (!runTick(manager, now, result)) break;
    --due;
    if (manager.getTurnMillis() != length) break;
  }
  result.interpolation = interpolation(now);
  return result;
}

}  // namespace kestrum::sim::turns
