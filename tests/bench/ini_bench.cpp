// INI throughput on a rules-sized synthetic file: parsing, merging a patch
// (as the rules overrides do), serialising, and reading the same file as an
// effective INI (which also remembers where every value came from). The
// program ends with the effective read against the plain parse; compare the
// rest with earlier runs on the same machine;
// the absolute numbers mean nothing on their own.
#include <benchmark/benchmark.h>

#include "ratios.h"

#include <memory>
#include <string>

#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/mix/mem_archive.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

// About 1.8 MB: 3000 object sections of 30 keys and a 5000-entry index list.
const std::string& rulesText() {
  static const std::string text = [] {
    std::string t;
    for (int s = 0; s < 3000; ++s) {
      t += "[OBJECT" + std::to_string(s) + "]\r\n";
      for (int k = 0; k < 30; ++k) t += "Key" + std::to_string(k) + "=Value " + std::to_string(k) + " ; note\r\n";
    }
    t += "[BuildingTypes]\r\n";
    for (int i = 0; i < 5000; ++i) t += std::to_string(i) + "=B" + std::to_string(i) + "\r\n";
    return t;
  }();
  return text;
}

void BM_IniParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(IniFile::fromText(rulesText()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rulesText().size()));
}

void BM_IniMergeCopy(benchmark::State& state) {
  const IniFile rules = IniFile::fromText(rulesText());
  for (auto _ : state) {
    IniFile copy = rules.clone();
    mergeBountyAware(copy, rules);
    benchmark::DoNotOptimize(copy);
  }
}

void BM_IniToString(benchmark::State& state) {
  const IniFile rules = IniFile::fromText(rulesText());
  for (auto _ : state) benchmark::DoNotOptimize(rules.toString());
}

void BM_IniEffective(benchmark::State& state) {
  auto archive = std::make_shared<MemArchive>();
  archive->addFile(VirtualFile::fromBytes(ByteBuffer(rulesText().begin(), rulesText().end()), "rules.ini"));
  VirtualFileSystem vfs;
  vfs.addArchive(archive, "bench.mix");
  for (auto _ : state) {
    IniSourceLoader loader(vfs);  // a fresh cache every time
    benchmark::DoNotOptimize(loader.loadEffectiveIni("rules.ini"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rulesText().size()));
}

BENCHMARK(BM_IniParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniMergeCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniToString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniEffective)->Unit(benchmark::kMillisecond);

const kestrum::bench::Ratio kEffectiveRatio{"BM_IniEffective", "BM_IniParse",
                                            "effective INI with provenance against a plain parse"};

}  // namespace
