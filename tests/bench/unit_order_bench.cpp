// The unit order tick of 2,000 units, idle and each running a three-level
// tree of wait tasks. The WebAssembly / native ratio and the allocations per
// tick are tests/bench/wasm/run_unit_order_bench.sh.
#include <benchmark/benchmark.h>

#include "ratios.h"
#include "unit_order_workload.h"

namespace {

using namespace kestrum;

const bench::Ratio treeCost{"BM_UnitOrderTickTaskTrees", "BM_UnitOrderTickIdle",
                            "units running task trees against idle units"};

void BM_UnitOrderTickIdle(benchmark::State& state) {
  bench::UnitOrderWorkload workload(false);
  for (auto _ : state) workload.tick();
  state.counters["units"] = bench::UnitOrderWorkload::kUnits;
}

void BM_UnitOrderTickTaskTrees(benchmark::State& state) {
  bench::UnitOrderWorkload workload(true);
  for (auto _ : state) workload.tick();
  state.counters["units"] = bench::UnitOrderWorkload::kUnits;
}

BENCHMARK(BM_UnitOrderTickIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnitOrderTickTaskTrees)->Unit(benchmark::kMicrosecond);

}  // namespace
