#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "sim/game/game_clock.h"
#include "sim/game/game_speed.h"

using kestrum::sim::GameClock;
using kestrum::sim::GameSpeed;

namespace {

// The ticks of the first `ticks` on which the end check runs, with the game
// loop's order: check (when due) first, advance last.
std::vector<int> checkTicks(GameClock& clock, int ticks) {
  std::vector<int> out;
  for (int t = 0; t < ticks; ++t) {
    if (clock.endCheckDue()) {
      out.push_back(static_cast<int>(clock.currentTick()));
      clock.noteEndCheck();
    }
    clock.advance();
  }
  return out;
}

}  // namespace

TEST(GameClock, EndCheckOnTheFirstTickThenEveryFifteenAtEverySpeed) {
  const std::vector<int> expected = {0, 15, 30, 45, 60, 75, 90};
  // The speed only changes how often ticks run, never which ticks check.
  for (int setting = 0; setting <= 6; ++setting) {
    SCOPED_TRACE(GameSpeed::computeGameSpeed(setting));
    GameClock clock;
    EXPECT_EQ(checkTicks(clock, 100), expected);
  }
  // Fifteen ticks of game time add up to just under one second in floating
  // point, which is why the schedule counts ticks.
  GameClock clock;
  for (int i = 0; i < 15; ++i) clock.advance();
  EXPECT_LT(clock.currentTime(), 1000);
}

TEST(GameClock, TimeAdvancesPerTickAndRestartAndRestoreReset) {
  GameClock clock;
  EXPECT_EQ(clock.lastGameEndCheck(), std::nullopt);
  checkTicks(clock, 20);
  EXPECT_EQ(clock.currentTick(), 20);
  EXPECT_DOUBLE_EQ(clock.currentTime(), 20 * 1000.0 / 15);
  ASSERT_TRUE(clock.lastGameEndCheck());
  EXPECT_DOUBLE_EQ(*clock.lastGameEndCheck(), 15 * 1000.0 / 15);

  clock.restart();
  EXPECT_EQ(clock.currentTick(), 0);
  EXPECT_EQ(clock.currentTime(), 0);
  EXPECT_EQ(clock.lastGameEndCheck(), std::nullopt);

  // A match resumed at tick 29 checks on 30, as it would have unbroken.
  clock.restore(29, 29 * 1000.0 / 15);
  EXPECT_EQ(checkTicks(clock, 3), std::vector<int>{30});
  EXPECT_THROW(clock.restore(1.5, 0), std::invalid_argument);
  EXPECT_THROW(clock.restore(-1, 0), std::invalid_argument);
  EXPECT_THROW(clock.restore(1, std::numeric_limits<double>::infinity()), std::invalid_argument);
  EXPECT_EQ(clock.currentTick(), 32);  // a rejected restore changes nothing
}
