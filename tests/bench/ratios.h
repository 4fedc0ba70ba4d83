#pragma once
// Benchmarks are read as ratios against a baseline measured in the same run.
// A file names its pairs once:
//
//   const kestrum::bench::Ratio crcRatio{"BM_Crc32Sliced", "BM_Crc32Bytewise", "sliced against bytewise"};
//
// and the benchmark program ends with one line per pair and argument, the
// baseline's median real time divided by the measured one's (above 1: faster
// than the baseline). A pair whose halves did not both run (a filter left one
// out) prints nothing.
#include <string_view>
#include <vector>

namespace kestrum::bench {

struct RatioPair {
  std::string_view measured;  // benchmark function names, as in BENCHMARK(...)
  std::string_view baseline;
  std::string_view what;  // a few words for the closing line
};

struct Ratio {
  explicit Ratio(std::string_view measured, std::string_view baseline, std::string_view what);
};

const std::vector<RatioPair>& ratioPairs();

}  // namespace kestrum::bench
