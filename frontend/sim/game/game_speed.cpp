/*
 * Converts between lobby settings, wire values and tick rates. Each conversion that takes a
 * setting or wire value goes through checkedSetting first, so a bad value throws before it can
 * index the tick table.
 */
#include "sim/game/game_speed.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/js_number.h"

namespace kestrum::sim {
namespace {

// The negated range test also refuses a value that is not a number.
int checkedSetting(double setting, const char* what) {
  if (!(setting >= GameSpeed::kMinSetting && setting <= GameSpeed::kMaxSetting) || std::floor(setting) != setting) {
    throw std::out_of_range(std::string(what) + kestrum::numberToString(setting));
  }
  return static_cast<int>(setting);
}

}  // namespace

double GameSpeed::ticksPerRealSecond(double setting) {
  return kTicksPerRealSecond[checkedSetting(setting, "Invalid game speed setting: ")];
}

double GameSpeed::computeGameSpeed(double setting) { return ticksPerRealSecond(setting) / BASE_TICKS_PER_SECOND; }

// Setting 4 runs 30 ticks, a factor of 2, so 1000 / (2 * 15) is about 33.3 ms.
double GameSpeed::turnLengthMs(double speedFactor) { return 1000 / (speedFactor * BASE_TICKS_PER_SECOND); }

double GameSpeed::fromLobbyValue(double wireValue) {
  return kMaxSetting - checkedSetting(wireValue, "Invalid lobby game speed: ");
}

double GameSpeed::toLobbyValue(double setting) {
  return kMaxSetting - checkedSetting(setting, "Invalid game speed setting: ");
}

}  // namespace kestrum::sim
