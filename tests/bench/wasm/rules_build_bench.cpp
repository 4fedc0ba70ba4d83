// Building `Rules` from a rules file of the game's size, timed the same way in
// the native and the WebAssembly build so that run_rules_build_bench.sh can
// print the WebAssembly/native ratio. Prints one line:
//   types T keys K build-ms B parse-ms P held-bytes H ini-held-bytes I
// B and P are the best of several trials (the machine may be busy); H is the
// heap the built model holds afterwards (its copy of the INI included), I the
// heap of the parsed INI alone.
#include <chrono>
#include <cstdio>
#include <memory>

#include "data/rules/rules.h"
#include "rules_workload.h"

using namespace kestrum;
using namespace kestrum::data;

namespace {

template <typename F>
double bestMilliseconds(F f, int trials) {
  double best = 1e300;
  for (int i = 0; i < trials; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

}  // namespace

int main() {
  const std::string& text = bench::gameSizedRulesText();
  const IniFile ini = IniFile::fromText(text);
  std::size_t types = 0;
  {
    const Rules rules(ini.clone());  // also the warm-up
    types = rules.buildingTypes.size() + rules.infantryTypes.size() + rules.vehicleTypes.size() +
            rules.aircraftTypes.size();
  }
  constexpr int kTrials = 15;
  const double parseMs = bestMilliseconds(
      [&] {
        IniFile parsed = IniFile::fromText(text);
        (void)parsed;
      },
      kTrials);
  double buildMs = 1e300;
  for (int i = 0; i < kTrials; ++i) {
    IniFile copy = ini.clone();
    const double ms = bestMilliseconds(
        [&] {
          const Rules rules(std::move(copy));
          (void)rules;
        },
        1);
    if (ms < buildMs) buildMs = ms;
  }

  const std::size_t start = bench::heapInUse();
  auto parsed = std::make_unique<IniFile>(IniFile::fromText(text));
  const std::size_t iniHeld = bench::heapInUse() - start;
  const auto rules = std::make_unique<Rules>(std::move(*parsed));
  parsed.reset();
  const std::size_t held = bench::heapInUse() - start;

  std::printf("types %zu keys %zu build-ms %.2f parse-ms %.2f held-bytes %zu ini-held-bytes %zu\n", types,
              bench::keyCount(rules->getIni()), buildMs, parseMs, held, iniHeld);
  return 0;
}
