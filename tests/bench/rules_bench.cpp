// Building `Rules` from a rules file of the game's size (tests/bench/
// rules_workload.h), against parsing the same text into an IniFile: the
// closing ratio line says how many parses one build costs. The build starts
// from a parsed copy, as the engine's does (it builds from merged INI files).
// Counters: the file's types and keys, and the heap the built model holds
// (its own copy of the INI included) against the parsed INI alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "data/rules/rules.h"
#include "ratios.h"
#include "rules_workload.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

const kestrum::bench::Ratio rulesBuildRatio{"BM_RulesBuild", "BM_RulesIniParse",
                                            "building Rules against parsing its INI"};

void BM_RulesIniParse(benchmark::State& state) {
  const std::string& text = bench::gameSizedRulesText();
  for (auto _ : state) benchmark::DoNotOptimize(IniFile::fromText(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RulesBuild(benchmark::State& state) {
  const IniFile ini = IniFile::fromText(bench::gameSizedRulesText());
  for (auto _ : state) {
    state.PauseTiming();
    IniFile copy = ini.clone();
    state.ResumeTiming();
    Rules rules(std::move(copy));
    benchmark::DoNotOptimize(rules.buildingTypes.size());
  }

  const std::size_t start = bench::heapInUse();
  auto parsed = std::make_unique<IniFile>(IniFile::fromText(bench::gameSizedRulesText()));
  const std::size_t iniHeld = bench::heapInUse() - start;
  const auto rules = std::make_unique<Rules>(std::move(*parsed));
  parsed.reset();
  const std::size_t rulesHeld = bench::heapInUse() - start;
  state.counters["types"] = static_cast<double>(rules->buildingTypes.size() + rules->infantryTypes.size() +
                                                rules->vehicleTypes.size() + rules->aircraftTypes.size());
  state.counters["keys"] = static_cast<double>(bench::keyCount(rules->getIni()));
  state.counters["heldMiB"] = static_cast<double>(rulesHeld) / (1 << 20);
  state.counters["heldPerIni"] = static_cast<double>(rulesHeld) / static_cast<double>(iniHeld);
}

BENCHMARK(BM_RulesIniParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulesBuild)->Unit(benchmark::kMillisecond);

}  // namespace
