// Ticks per second of the generated four-player match (game_tick_workload.h),
// with its starting units and with 2,000 more units, and the time of one world
// hash against one tick. The same program runs natively and in WebAssembly
// under Node (run_game_tick_bench.sh builds both and prints the ratios); best
// of several trials, since the machine may be busy with other work.
//
// Output, one line per workload:
//   objects N tick-us T hash-us H
#include <chrono>
#include <cstdio>

#include "game_tick_workload.h"

namespace {

template <typename F>
double bestUs(F f, int trials, int repeat) {
  double best = 1e300;
  for (int i = 0; i < trials; ++i) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeat; ++r) f();
    const std::chrono::duration<double, std::micro> us = std::chrono::steady_clock::now() - start;
    if (us.count() / repeat < best) best = us.count() / repeat;
  }
  return best;
}

}  // namespace

int main() {
  for (int extra : {0, 2000}) {
    auto game = kestrum::bench::makeTickBenchGame(extra);
    volatile std::uint32_t sink = 0;
    const double tick = bestUs([&] { game->update(); }, 7, 100);
    const double hash = bestUs([&] { sink = sink + game->getHash(); }, 7, 100);
    std::printf("objects %zu tick-us %.3f hash-us %.3f\n", game->world.size(), tick, hash);
  }
  return 0;
}
