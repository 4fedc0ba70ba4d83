// CRC-32 throughput in WebAssembly: the sliced-table form against the
// one-lookup-per-byte loop, alternated in one run so both see the same engine
// state. Built and run by run_crc32_wasm_bench.sh.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "../bench_bytes.h"
#include "base/hash/crc32.h"

using kestrum::Crc32;

namespace {

template <typename F>
double megabytesPerSecond(F f, const std::vector<std::uint8_t>& bytes, int rounds) {
  volatile std::uint32_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) sink = sink + f(bytes);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return static_cast<double>(bytes.size()) * rounds / seconds.count() / 1e6;
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> bytes = kestrum::bench::benchBytes(1 << 20);
  const auto bytewise = [](const std::vector<std::uint8_t>& v) { return Crc32::updateBytewise(0xFFFFFFFFu, v); };
  const auto sliced = [](const std::vector<std::uint8_t>& v) { return Crc32::calculateCrc(v); };
  if ((bytewise(bytes) ^ 0xFFFFFFFFu) != sliced(bytes)) {
    std::puts("mismatch between the two forms");
    return 1;
  }
  megabytesPerSecond(sliced, bytes, 20);  // warm-up: let the engine tier up both
  megabytesPerSecond(bytewise, bytes, 20);
  // Best of several alternating trials: the machine may be busy with other work.
  double best[2] = {0, 0};
  for (int trial = 0; trial < 15; ++trial) {
    const double b = megabytesPerSecond(bytewise, bytes, 50);
    const double s = megabytesPerSecond(sliced, bytes, 50);
    if (b > best[0]) best[0] = b;
    if (s > best[1]) best[1] = s;
  }
  std::printf("bytewise %.0f MB/s, sliced %.0f MB/s, ratio %.2fx\n", best[0], best[1], best[1] / best[0]);
  return 0;
}
