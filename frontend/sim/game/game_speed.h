#pragma once
// GameSpeed: how fast game time runs against real time.
//
// Model
// - One tick is the unit of simulated time and game time always advances by
//   1000/15 ms per tick (BASE_TICKS_PER_SECOND = 15), whatever the speed. Rules
//   values in seconds become ticks at 15 per second.
// - The speed only scales how many ticks run per real second. The lobby setting
//   0..6 gives 10, 12, 15, 20, 30, 45, 60 ticks per real second (0..4 follow
//   60 / (6 - setting); 5 and 6 are fixed), and the speed factor is that
//   number divided by 15.
// - The lobby's wire format stores the setting inverted (6 - setting); convert
//   at the edge with fromLobbyValue / toLobbyValue and keep the setting inside.
// - A setting outside 0..6 or not whole is refused (std::out_of_range); the game
//   factory clamps and floors the options before it asks.
#include <array>

namespace kestrum::sim {

struct GameSpeed {
  static constexpr int BASE_TICKS_PER_SECOND = 15;
  static constexpr double kGameMillisecondsPerTick = 1000.0 / BASE_TICKS_PER_SECOND;
  static constexpr int kMinSetting = 0;
  static constexpr int kMaxSetting = 6;
  // Ticks per real second, indexed by the lobby setting.
  static constexpr std::array<int, 7> kTicksPerRealSecond = {10, 12, 15, 20, 30, 45, 60};

  static double ticksPerRealSecond(double setting);
  // The speed factor of a setting: ticks per real second / 15.
  static double computeGameSpeed(double setting);
  // Real milliseconds between two ticks at a speed factor: 1000 / (speed * 15).
  static double turnLengthMs(double speedFactor);

  // The setting a lobby wire value stands for, and back (6 - value both ways).
  static double fromLobbyValue(double wireValue);
  static double toLobbyValue(double setting);
};

}  // namespace kestrum::sim
