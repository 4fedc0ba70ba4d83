// One tick of a generated four-player match with its starting units, and of
// the same match with 2,000 more units; and the world hash of each, so that
// the closing ratio lines give the share of a tick that getHash costs (the
// turn managers hash every tick they record or compare). The WebAssembly /
// native ratio of the same work is tests/bench/wasm/run_game_tick_bench.sh.
#include <benchmark/benchmark.h>

#include "game_tick_workload.h"
#include "ratios.h"

namespace {

using namespace kestrum;

// Tick time over hash time: its inverse is the share of a tick a hash costs.
const bench::Ratio hashShare{"BM_GameHash", "BM_GameTick", "one world hash against one tick"};

void BM_GameTick(benchmark::State& state) {
  auto game = bench::makeTickBenchGame(static_cast<int>(state.range(0)));
  for (auto _ : state) game->update();
  state.counters["objects"] = static_cast<double>(game->world.size());
  state.counters["ticksPerSecond"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GameHash(benchmark::State& state) {
  auto game = bench::makeTickBenchGame(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(game->getHash());
  state.counters["objects"] = static_cast<double>(game->world.size());
}

BENCHMARK(BM_GameTick)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameHash)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
