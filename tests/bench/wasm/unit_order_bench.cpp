// The unit order tick of 2,000 units (unit_order_workload.h), idle and with a
// three-level tree of wait tasks each, timed the same way natively and in
// WebAssembly under Node (run_unit_order_bench.sh builds both and prints the
// ratios), with the heap allocations one tick makes. Best of several trials.
//
// Output, one line per workload:
//   workload NAME tick-us T allocations-per-tick A setup-allocations S
// (the allocations of building the workload show that the count works).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "unit_order_workload.h"

namespace {

std::size_t allocations = 0;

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

// Every heap allocation of the program is counted.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
  for (bool trees : {false, true}) {
    const std::size_t setupStart = allocations;
    kestrum::bench::UnitOrderWorkload workload(trees);
    const std::size_t setup = allocations - setupStart;
    const double us = bestUs([&] { workload.tick(); }, 7, 50);
    const std::size_t before = allocations;
    constexpr int kTicks = 100;
    for (int i = 0; i < kTicks; ++i) workload.tick();
    const double perTick = static_cast<double>(allocations - before) / kTicks;
    std::printf("workload %s tick-us %.3f allocations-per-tick %.1f setup-allocations %zu\n",
                trees ? "task-trees" : "idle", us, perTick, setup);
  }
  return 0;
}
