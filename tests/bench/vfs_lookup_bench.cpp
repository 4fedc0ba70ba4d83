// Resolving names against 1 x, 2 x and 4 x as many mounted archives (42, 84
// and 168 MIX archives of 1,000 names each, every name held by two of them):
// the name index beside the scan it replaced, which asked every archive in
// archive order. Flat time per name is the goal; the ratio is scan / index.
#include <benchmark/benchmark.h>

#include "ratios.h"

#include <string>
#include <vector>

#include "base/game_path.h"
#include "base/log.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "data/vfs/virtual_file_system.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

constexpr int kNamesPerArchive = 1000;

void quiet(LogLevel, std::string_view) {}

std::string nameOf(int n) { return "art/unit" + std::to_string(n) + ".shp"; }

// An old-layout MIX whose entries are all empty: only the index matters here.
std::shared_ptr<Archive> indexOnlyMix(const std::vector<std::uint32_t>& hashes) {
  ByteBuffer bytes;
  auto put = [&](std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
  };
  put(std::uint32_t(hashes.size()), 2);
  put(0, 4);
  for (auto h : hashes) {
    put(h, 4);
    put(0, 4);
    put(0, 4);
  }
  return std::make_shared<MixFile>(VirtualFile::fromBytes(std::move(bytes), "bench.mix"));
}

struct Layout {
  VirtualFileSystem vfs;
  std::vector<std::string> names;
};

// Archive a holds names [a * 500, a * 500 + 1000): each name is in two archives.
Layout layoutOf(int archives) {
  auto previous = setLogSink(&quiet);
  Layout layout;
  const int total = archives * kNamesPerArchive / 2 + kNamesPerArchive / 2;
  for (int n = 0; n < total; ++n) layout.names.push_back(nameOf(n));
  for (int a = 0; a < archives; ++a) {
    std::vector<std::uint32_t> hashes;
    for (int n = a * kNamesPerArchive / 2; n < a * kNamesPerArchive / 2 + kNamesPerArchive; ++n)
      hashes.push_back(hashFilename(layout.names[std::size_t(n)]));
    ArchiveMetadata metadata;
    metadata.priority = (a % 3) * 100;
    layout.vfs.addArchive(indexOnlyMix(hashes), "archive" + std::to_string(a) + ".mix", metadata);
  }
  setLogSink(previous);
  return layout;
}

// The lookup before the index, as resolve did it.
ResolveResult scanResolve(const VirtualFileSystem& vfs, std::string_view name) {
  ResolveResult result;
  result.name = normalizeGamePath(name);
  const std::uint32_t hash = hashFilename(result.name);
  for (const auto& a : vfs.mountedArchives()) {
    if (!a.archive->containsFileHashed(result.name, hash)) continue;
    if (!result.found) {
      result.found = true;
      result.winner = a.descriptor;
    } else {
      result.shadowed.push_back(a.descriptor);
    }
  }
  return result;
}

template <bool Indexed>
void resolveEveryName(benchmark::State& state) {
  const Layout layout = layoutOf(int(state.range(0)));
  for (auto _ : state) {
    for (const auto& name : layout.names) {
      auto r = Indexed ? layout.vfs.resolve(name) : scanResolve(layout.vfs, name);
      benchmark::DoNotOptimize(r.found);
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * layout.names.size()));
}

void BM_ResolveIndexed(benchmark::State& state) { resolveEveryName<true>(state); }
void BM_ResolveScan(benchmark::State& state) { resolveEveryName<false>(state); }

BENCHMARK(BM_ResolveIndexed)->Arg(42)->Arg(84)->Arg(168)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveScan)->Arg(42)->Arg(84)->Arg(168)->Unit(benchmark::kMillisecond);

const kestrum::bench::Ratio kResolveRatio{"BM_ResolveIndexed", "BM_ResolveScan",
                                          "resolving every name: index against the archive scan"};

}  // namespace
