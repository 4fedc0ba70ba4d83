// The unit order tick of 2,000 units, idle and each running a three-level
// tree of wait tasks; the closing ratio line is the cost of the task runner
// walking the trees against the idle check. Microseconds per tick in both
// builds and allocations per tick: tests/bench/wasm/run_unit_order_bench.sh.
#include <benchmark/benchmark.h>

#include "ratios.h"
#include "unit_order_workload.h"

namespace {

using namespace kestrum;

const bench::Ratio treeCost{"BM_UnitOrderTickIdle", "BM_UnitOrderTickTaskTrees",
                            "2,000 idle units against 2,000 running three-level task trees"};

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
