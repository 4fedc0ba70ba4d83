// libFuzzer target for the replay reader: reads arbitrary bytes as a replay
// file (both as the binary and as its Base64 text) and as a header. A replay
// the reader accepts must survive writing and reading again: the second
// writing gives the bytes of the first (the first may differ from the input,
// as the writer picks the lowest version for the same content). Built and run by
// run-replay-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "sim/replays/replay.h"

namespace {

using namespace kestrum::sim::replays;

void roundTrip(const Replay& replay) {
  const auto written = writeReplayBytes(replay);
  if (writeReplayBytes(readReplayBytes(written)) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    roundTrip(readReplayBytes(bytes));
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
