/*
 * Checks how speed settings 0 to 6 turn into tick rates, speed factors, turn lengths and lobby
 * values, then how a boxed value reports its changes. The factor is the tick rate divided by the
 * base rate of 15, and the turn length is 1000 ms divided by the tick rate. The box tests
 * subscribe first and set afterwards, so the record shows what handlers are told and what the box
 * holds at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "sim/game/boxed_var.h"
#include "sim/game/game_speed.h"

using kestrum::sim::BoxedVar;
using kestrum::sim::GameSpeed;

TEST(GameSpeed, SettingsGiveTicksPerRealSecondAndFactor) {
  EXPECT_EQ(GameSpeed::BASE_TICKS_PER_SECOND, 15);
  // 0..4 follow 60 / (6 - setting); 5 and 6 are fixed.
  for (int setting = 0; setting <= 6; ++setting) {
    // Setting 2 gives 60 / 4 = 15 ticks, which is factor 1. Setting 4 gives 30, and the fixed
    // values then go on to 45 and 60.
    const double ticks = setting <= 4 ? 60.0 / (6 - setting) : (setting == 5 ? 45.0 : 60.0);
    SCOPED_TRACE(setting);
    EXPECT_EQ(GameSpeed::ticksPerRealSecond(setting), ticks);
    EXPECT_EQ(GameSpeed::computeGameSpeed(setting), ticks / 15);
  }
  EXPECT_EQ(GameSpeed::computeGameSpeed(2), 1);
  EXPECT_EQ(GameSpeed::computeGameSpeed(6), 4);
  EXPECT_DOUBLE_EQ(GameSpeed::computeGameSpeed(0), 2.0 / 3);
  // The argument is the factor, not the setting: factor 1 lasts 1000 / 15 ms, factor 4 a quarter
  // of that.
  EXPECT_EQ(GameSpeed::turnLengthMs(GameSpeed::computeGameSpeed(2)), 1000.0 / 15);
  EXPECT_EQ(GameSpeed::turnLengthMs(GameSpeed::computeGameSpeed(6)), 1000.0 / 60);
  EXPECT_EQ(GameSpeed::kGameMillisecondsPerTick, 1000.0 / 15);
}

TEST(GameSpeed, LobbyWireValueIsInverted) {
  // The lobby value is 6 minus the setting, so the same subtraction leads both ways.
  EXPECT_EQ(GameSpeed::fromLobbyValue(0), 6);
  EXPECT_EQ(GameSpeed::fromLobbyValue(6), 0);
  EXPECT_EQ(GameSpeed::toLobbyValue(1), 5);
  for (int setting = 0; setting <= 6; ++setting) {
    EXPECT_EQ(GameSpeed::fromLobbyValue(GameSpeed::toLobbyValue(setting)), setting);
  }
}

TEST(GameSpeed, RefusesSettingsOutsideTheTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 2.5 lies in range but is not a whole setting. NaN is neither below 0 nor above 6, so two plain
  // comparisons would let it through.
  for (double bad : {-1.0, 7.0, 2.5, nan}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(GameSpeed::computeGameSpeed(bad), std::out_of_range);
    EXPECT_THROW(GameSpeed::toLobbyValue(bad), std::out_of_range);
    EXPECT_THROW(GameSpeed::fromLobbyValue(bad), std::out_of_range);
  }
  try {
    GameSpeed::computeGameSpeed(7);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Invalid game speed setting: 7");
  }
}

TEST(BoxedVar, ChangeEventCarriesNewAndOldValueAfterStoring) {
  BoxedVar<double> box(1);
  std::vector<std::string> seen;
  box.onChange.subscribe([&](double now, double old) {
    seen.push_back(std::to_string(int(old)) + "->" + std::to_string(int(now)) + " box " +
                   std::to_string(int(box.value())));
  });
  box.setValue(2);
  box.setValue(2);  // unchanged: no event
  // Returns the value from before the step, and still reports the change from 2 to 3.
  EXPECT_EQ(box.postIncrement(), 2);
  EXPECT_EQ(box.value(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"1->2 box 2", "2->3 box 3"}));
}

TEST(BoxedVar, HandlerSettingTheBoxAgainDoesNotRewriteTheChangeOthersAreTold) {
  BoxedVar<int> box(0);
  std::vector<int> told;
  box.onChange.subscribe([&](int now, int) {
    // The condition ends the recursion: the nested change arrives here as 5 and sets nothing.
    if (now == 1) box.setValue(5);
  });
  box.onChange.subscribe([&](int now, int) { told.push_back(now); });
  box.setValue(1);
  // The nested change (5) reaches the second handler first, then the
  // original one, still as 1.
  EXPECT_EQ(told, (std::vector<int>{5, 1}));
  EXPECT_EQ(box.value(), 5);
}
