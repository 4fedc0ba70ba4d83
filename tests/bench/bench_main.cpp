// The benchmark program's main: Google Benchmark's usual run, then the
// ratios the benchmark files declared (ratios.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ratios.h"

namespace kestrum::bench {
namespace {

// The vector is built on first use, so a Ratio constructed during static initialisation in another
// source file finds it ready whatever the order.
std::vector<RatioPair>& pairTable() {
  static std::vector<RatioPair> pairs;
  return pairs;
}

// Takes a copy because sorting reorders it. The values must not be empty: 3, 1, 2 gives 2, and 4,
// 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Passes everything to the usual display reporter and keeps each run's real
// time per iteration, by function name and arguments.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> display) : display_(std::move(display)) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Aggregate rows such as mean or stddev would distort the median, and failed or empty runs
      // have no usable time.
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      // Repetitions of one benchmark share name and arguments, so their times gather in one list,
      // which is therefore not empty once it exists. Times are in the run's own unit, so both
      // sides of a pair must use the same one.
      times_[run.run_name.function_name][run.run_name.args].push_back(run.GetAdjustedRealTime());
    }
    display_->ReportRuns(runs);
  }

  void Finalize() override {
    display_->Finalize();
    // Ratios go with the table on standard output, except when that carries
    // a machine-readable format.
    std::ostream& out = dynamic_cast<benchmark::ConsoleReporter*>(display_.get()) ? std::cout : std::cerr;
    bool first = true;
    for (const auto& pair : ratioPairs()) {
      auto measured = times_.find(std::string(pair.measured));
      auto baseline = times_.find(std::string(pair.baseline));
      // A side that did not run, for example because a filter left it out, drops the pair without
      // a message.
      if (measured == times_.end() || baseline == times_.end()) continue;
      for (const auto& [args, times] : measured->second) {
        // Only equal argument strings are compared, so a size measured on one side alone gets no
        // ratio.
        auto base = baseline->second.find(args);
        if (base == baseline->second.end()) continue;
        // Printed with the first ratio found, so a run without ratios shows no heading.
        if (first) out << "\nRatios (baseline median time / measured median time; above 1 is faster):\n";
        first = false;
        char ratio[32];
        // The baseline is on top: 200 against a measured 50 prints 4.00.
        std::snprintf(ratio, sizeof ratio, "%.2f", median(base->second) / median(times));
        out << "  " << pair.measured << (args.empty() ? "" : "/" + args) << " against " << pair.baseline << ": "
            << ratio << "  (" << pair.what << ")\n";
      }
    }
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, std::map<std::string, std::vector<double>>> times_;
};

}  // namespace

// Constructing a Ratio is what registers the pair; Finalize later reports pairs in the order they
// were added.
Ratio::Ratio(std::string_view measured, std::string_view baseline, std::string_view what) {
  pairTable().push_back({measured, baseline, what});
}

const std::vector<RatioPair>& ratioPairs() { return pairTable(); }

}  // namespace kestrum::bench

int main(int argc, char** argv) {
  // Must come before the reporter is created, since the output format flag read here decides which
  // display reporter that is. Recognised flags are removed from argv, so whatever remains is
  // reported as an error below.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kestrum::bench::RatioReporter reporter{
      std::unique_ptr<benchmark::BenchmarkReporter>(benchmark::CreateDefaultDisplayReporter())};
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
