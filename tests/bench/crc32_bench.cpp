// CRC-32 throughput: the sliced-table form against the one-lookup-per-byte loop,
// measured side by side over the same buffers. The program ends with the ratio
// of the two for each size; the absolute figures mean little on their own.
#include <benchmark/benchmark.h>

#include "ratios.h"

#include <cstdint>
#include <vector>

#include "base/hash/crc32.h"
#include "bench_bytes.h"

namespace {

using kestrum::bench::benchBytes;

void BM_Crc32Bytewise(benchmark::State& state) {
  const auto bytes = benchBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kestrum::Crc32::updateBytewise(0xFFFFFFFFu, bytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32Sliced(benchmark::State& state) {
  const auto bytes = benchBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kestrum::Crc32::calculateCrc(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// A MIX name: the size that hashFilename feeds.
BENCHMARK(BM_Crc32Bytewise)->Arg(12)->Arg(1 << 20);
BENCHMARK(BM_Crc32Sliced)->Arg(12)->Arg(1 << 20);

const kestrum::bench::Ratio kSlicedRatio{"BM_Crc32Sliced", "BM_Crc32Bytewise",
                                         "sliced table against one lookup per byte"};

}  // namespace
