// Number text as hashes write it (shortest round-trip digits), against the C
// library's fixed 17-digit formatting of the same values as the baseline, side
// by side. The program ends with the ratio of the two.
#include <benchmark/benchmark.h>

#include "ratios.h"

#include <cstdio>
#include <vector>

#include "base/js_number.h"

namespace {

// Fractional values of game-like magnitudes, and a few far ones.
std::vector<double> benchValues() {
  std::vector<double> values;
  for (int i = 0; i < 1000; ++i) values.push_back((i * 7919 % 100003) / 1000.0 + 1.0 / (i + 3));
  for (int i = 0; i < 24; ++i) values.push_back(1.0 / 3 * (i % 2 ? 1e-200 : 1e250));
  return values;
}

void BM_NumberToString(benchmark::State& state) {
  const auto values = benchValues();
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(kestrum::numberToString(v));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void BM_Printf17g(benchmark::State& state) {
  const auto values = benchValues();
  char text[40];
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.17g", v));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

BENCHMARK(BM_NumberToString);
BENCHMARK(BM_Printf17g);

const kestrum::bench::Ratio kNumberRatio{"BM_NumberToString", "BM_Printf17g", "shortest digits against printf %.17g"};

}  // namespace
