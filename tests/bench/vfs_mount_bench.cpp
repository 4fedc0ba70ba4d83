// Mounting a large game folder and opening every entry of it, each beside a
// baseline measured in the same run; the program ends with these ratios:
//   mount / read-all:  mounting against merely reading every archive into memory
//   open / copy-all:   opening every entry as a window against copying its bytes
// The folder is made by `kestrum-gamegen DIR --large 1024` and named by
// KESTRUM_BENCH_GAME; without it these benchmarks are skipped.
// Peak memory is a whole-process figure: see vfs_mount_memory.sh.
#include <benchmark/benchmark.h>

#include "ratios.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/mix/mix_file.h"

namespace {

using namespace kestrum;
using namespace kestrum::data;

const char* benchGame() { return std::getenv("KESTRUM_BENCH_GAME"); }

void quiet(LogLevel, std::string_view) {}

// True means the benchmark has been marked as skipped and the caller must return at once. Callers
// check this before they use benchGame() as a string, because getenv gives null for an unset
// variable and a std::string cannot be built from null.
bool skipWithoutGame(benchmark::State& state) {
  const char* folder = benchGame();
  if (folder && std::filesystem::is_directory(folder)) return false;
  state.SkipWithError("set KESTRUM_BENCH_GAME to a folder made by kestrum-gamegen DIR --large 1024");
  return true;
}

// Sums the .mix files at every depth below the folder. The loops handle this many bytes per
// iteration for the throughput figure, so the walk itself stays outside the timing.
std::uint64_t archiveBytes(const std::string& folder) {
  std::uint64_t total = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".mix") total += e.file_size();
  return total;
}

std::unique_ptr<MountedContent> mount(const std::string& folder) {
  auto content = std::make_unique<MountedContent>();
  content->initRfs(openFolderDirectory(folder, "gameres"));
  content->initVfs(contentProfile("yr"));
  content->mountImportedGame();
  return content;
}

void BM_ReadAllArchives(benchmark::State& state) {
  if (skipWithoutGame(state)) return;
  const std::string folder = benchGame();
  auto dir = openFolderDirectory(folder, "gameres");
  for (auto _ : state) {
    // Declared inside the loop, so the archives are all held at once within an iteration, and
    // freeing them counts towards its time.
    std::vector<std::vector<std::uint8_t>> held;
    for (const auto& file : dir->listFiles())
      if (file.path.ends_with(".mix")) held.push_back(dir->readFile(file.path));
    benchmark::DoNotOptimize(held.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archiveBytes(folder)));
}

void BM_MountGameFolder(benchmark::State& state) {
  if (skipWithoutGame(state)) return;
  const std::string folder = benchGame();
  auto previous = setLogSink(&quiet);
  std::size_t archives = 0;
  for (auto _ : state) {
    // Each iteration mounts from nothing, and the content is destroyed at the end of the loop
    // body, so teardown is timed too.
    auto content = mount(folder);
    benchmark::DoNotOptimize(content->vfs().contentGeneration());
    // Overwritten rather than added up: the counter shows the archives of one mount, not of all
    // iterations.
    archives = content->vfs().mountedArchives().size();
  }
  state.counters["archives"] = double(archives);
  setLogSink(previous);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archiveBytes(folder)));
}

// Borrowed pointers into the mounted archives: the MountedContent they were gathered from must
// outlive this list.
struct MountedEntries {
  std::vector<std::pair<const MixFile*, const MixEntry*>> entries;
};

MountedEntries everyEntry(const MountedContent& content) {
  MountedEntries out;
  for (const auto& mounted : content.vfs().mountedArchives()) {
    // Other kinds of archive give null here and are passed over, since only a MixFile offers the
    // entry table and data start used below.
    const auto* mix = dynamic_cast<const MixFile*>(mounted.archive.get());
    if (!mix) continue;
    for (const auto& entry : mix->entries()) out.entries.emplace_back(mix, &entry);
  }
  return out;
}

void BM_OpenEveryEntry(benchmark::State& state) {
  if (skipWithoutGame(state)) return;
  auto previous = setLogSink(&quiet);
  // Mounting and listing happen before the loop, so only the opening of entries is timed.
  const auto content = mount(benchGame());
  const auto all = everyEntry(*content);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& [mix, entry] : all.entries) {
      auto file = mix->openFileByHash(entry->hash, "entry");
      bytes += file.getSize();
      benchmark::DoNotOptimize(file.getBytes().data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.entries.size()));
  state.counters["entries"] = double(all.entries.size());
  setLogSink(previous);
}

void BM_CopyEveryEntry(benchmark::State& state) {
  if (skipWithoutGame(state)) return;
  auto previous = setLogSink(&quiet);
  const auto content = mount(benchGame());
  const auto all = everyEntry(*content);
  for (auto _ : state) {
    for (const auto& [mix, entry] : all.entries) {
      // Entry offsets count from the start of the data section, not of the file: with a data start
      // of 100, an entry at offset 20 of length 8 covers file bytes 120 to 127.
      auto bytes = mix->file().getBytes().subspan(std::size_t(mix->dataStart() + entry->offset), entry->length);
      // A new vector per entry, so the baseline pays for an allocation as well as the copy.
      std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
      benchmark::DoNotOptimize(copy.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.entries.size()));
  setLogSink(previous);
}

// A fixed count replaces the library's own choice of iterations, so each run of this pair does
// exactly three passes over the folder.
BENCHMARK(BM_ReadAllArchives)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MountGameFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyEveryEntry)->Unit(benchmark::kMillisecond);

// Both names must match the registered functions. If reading takes 900 ms and mounting 300 ms, the
// line shows 3.
const kestrum::bench::Ratio kMountRatio{"BM_MountGameFolder", "BM_ReadAllArchives",
                                        "mounting against reading every archive"};
const kestrum::bench::Ratio kOpenRatio{"BM_OpenEveryEntry", "BM_CopyEveryEntry",
                                       "opening every entry against copying it"};

}  // namespace
