// libFuzzer target for the replay reader and playback: reads arbitrary bytes
// as a replay file (both as the binary and as its Base64 text) and as a
// header, and plays short accepted replays back over a stand-in game. A replay
// the reader accepts must survive writing and reading again: the second
// writing gives the bytes of the first (the first may differ from the input,
// as the writer picks the lowest version for the same content). Built and run by
// run-replay-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "../engine/turn_game_double.h"
#include "base/log.h"
#include "sim/replays/replay.h"
#include "sim/turns/replay_turn_manager.h"

namespace {

using namespace kestrum::sim::replays;

void roundTrip(const Replay& replay) {
  const auto written = writeReplayBytes(replay);
  if (writeReplayBytes(readReplayBytes(written)) != written) std::abort();
}

// Plays a short accepted replay back over a stand-in game: records of any
// type, player and payload, checkpoints and events at any tick, in any order.
// Playback may refuse (a desync, a state that does not restore) but never
// crashes.
void playBack(const Replay& replay) {
  // Playback logs every record it cannot replay; the fuzzer wants none of it.
  static const bool quiet = (kestrum::setLogSink([](kestrum::LogLevel, std::string_view) {}), true);
  (void)quiet;
  if (replay.header.finishedTick > 2000) return;
  using namespace kestrum::sim::turns;
  ReplayTurnManager manager(replay, [](const ReplayHeader&) { return std::make_unique<testing::TurnGameDouble>(); });
  try {
    manager.init();
    for (int i = 0; i <= 2001 && manager.doGameTurn(0); ++i) {}
  } catch (const std::exception&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const Replay replay = readReplayBytes(bytes);
    roundTrip(replay);
    playBack(replay);
  } catch (const ReplayFormatError&) {}
  try {
    (void)readReplayHeaderBytes(bytes);
  } catch (const ReplayFormatError&) {}
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    roundTrip(parseReplay(text));
  } catch (const ReplayFormatError&) {}
  return 0;
}
